// Dense ids for repeated strings.

#ifndef SRC_CHAINS_INTERNER_H_
#define SRC_CHAINS_INTERNER_H_

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace chains {

// Gives each distinct string an id, 0, 1, 2, ... in order of first sight.
// Lookups allocate nothing; each distinct string is stored once.
class Interner {
 public:
  uint32_t id(std::string_view text) {
    if (const auto it = ids_.find(text); it != ids_.end()) return it->second;
    const auto next = static_cast<uint32_t>(texts_.size());
    ids_.emplace(texts_.emplace_back(text), next);
    return next;
  }

  // The id of `text`, if it has one.
  std::optional<uint32_t> find(std::string_view text) const {
    const auto it = ids_.find(text);
    if (it == ids_.end()) return std::nullopt;
    return it->second;
  }

  const std::string& text(uint32_t id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }

  void clear() {
    ids_.clear();
    texts_.clear();
  }

 private:
  std::deque<std::string> texts_;  // a deque never moves what it holds
  std::unordered_map<std::string_view, uint32_t> ids_;
};

}  // namespace chains

#endif  // SRC_CHAINS_INTERNER_H_
