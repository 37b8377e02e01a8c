#include "chains/interner.h"

#include <functional>

namespace chains {

uint64_t Interner::hash(std::string_view text) {
  return std::hash<std::string_view>()(text);
}

size_t Interner::slot_of(std::string_view text, uint64_t h) const {
  const size_t mask = slots_.size() - 1;
  const auto tag = static_cast<uint32_t>(h >> 32);
  size_t i = h & mask;
  for (; slots_[i].id != kEmpty; i = (i + 1) & mask) {
    if (slots_[i].tag == tag && this->text(slots_[i].id) == text) break;
  }
  return i;
}

uint32_t Interner::id(std::string_view text) {
  const uint64_t h = hash(text);
  const size_t i = slot_of(text, h);
  if (slots_[i].id != kEmpty) return slots_[i].id;
  const auto next = static_cast<uint32_t>(ends_.size());
  chars_.append(text);
  ends_.push_back(chars_.size());
  slots_[i] = {static_cast<uint32_t>(h >> 32), next};
  if (ends_.size() * 2 > slots_.size()) grow();
  return next;
}

std::optional<uint32_t> Interner::find(std::string_view text) const {
  const size_t i = slot_of(text, hash(text));
  if (slots_[i].id == kEmpty) return std::nullopt;
  return slots_[i].id;
}

// The slots keep only half of each hash, so the texts are hashed again.
void Interner::grow() {
  slots_.assign(slots_.size() * 2, Slot{0, kEmpty});
  const size_t mask = slots_.size() - 1;
  for (uint32_t id = 0; id < ends_.size(); ++id) {
    const uint64_t h = hash(text(id));
    size_t i = h & mask;
    while (slots_[i].id != kEmpty) i = (i + 1) & mask;
    slots_[i] = {static_cast<uint32_t>(h >> 32), id};
  }
}

}  // namespace chains
