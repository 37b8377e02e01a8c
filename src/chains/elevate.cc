#include "chains/elevate.h"

#include <unordered_map>

#include "base/replace_file.h"
#include "base/thousands.h"
#include "base/utf8.h"

namespace chains {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// What stands for the ASCII byte `b` in an attribute value in double
// quotes: an entity, or a character reference for tab, line feed and
// carriage return, which a parser would turn into spaces; "" for a byte
// that stands for itself, nullptr for one that XML 1.0 cannot hold.
const char* attribute_escape(unsigned char b) {
  switch (b) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&apos;";
    case '\t':
      return "&#9;";
    case '\n':
      return "&#10;";
    case '\r':
      return "&#13;";
    default:
      return b < 0x20 ? nullptr : "";
  }
}

// Appends `text` to `*out` as an attribute value. Returns false, with
// `*out` cut back, when XML 1.0 cannot hold a character of `text` at all.
bool append_attribute_value(std::string_view text, std::string* out) {
  const size_t start = out->size();
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t len = 1;
    const char* escape = "";
    if (b >= 0x80) {
      const base::Utf8Char c = base::decode_utf8(text, i);
      len = static_cast<size_t>(c.len);
      if (c.len == 0 || c.cp == 0xFFFE || c.cp == 0xFFFF) escape = nullptr;
    } else {
      escape = attribute_escape(b);
    }
    if (escape == nullptr) {
      out->resize(start);
      return false;
    }
    if (*escape != '\0') {
      *out += escape;
    } else {
      out->append(text.substr(i, len));
    }
    i += len;
  }
  return true;
}

// One `<query>` line for `term` and its document `id`, or false when XML
// cannot hold either.
bool append_query(std::string_view term, std::string_view id,
                  std::string* out) {
  const size_t start = out->size();
  *out += "  <query text=\"";
  bool ok = append_attribute_value(term, out);
  *out += "\"><doc id=\"";
  ok = ok && append_attribute_value(id, out);
  *out += "\"/></query>\n";
  if (!ok) out->resize(start);
  return ok;
}

}  // namespace

std::vector<size_t> strongest_entries(const std::vector<ScoredEntry>& entries,
                                      ChainScore which, double min_score) {
  // Each term's slot is made at its first entry, whatever its score, so
  // that the terms keep the order of their first appearance.
  std::unordered_map<std::string_view, size_t> slot_of;
  std::vector<size_t> best;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto [at, made] = slot_of.try_emplace(entries[i].term, best.size());
    if (made) best.push_back(kNone);
    const double score = score_of(entries[i], which);
    // Written so that a score that is no number never qualifies.
    if (!(score >= min_score)) continue;
    size_t& b = best[at->second];
    if (b == kNone || score > score_of(entries[b], which)) b = i;
  }
  std::erase(best, kNone);
  return best;
}

std::string document_id(std::string_view id_template, std::string_view key) {
  if (id_template.empty()) return std::string(key);
  std::string id;
  size_t from = 0;
  for (size_t at;
       (at = id_template.find(kKeyPlaceholder, from)) != std::string_view::npos;
       from = at + kKeyPlaceholder.size()) {
    id.append(id_template.substr(from, at - from)).append(key);
  }
  return id.append(id_template.substr(from));
}

ElevateXml elevate_xml(const std::vector<ScoredEntry>& entries,
                       ChainScore which, double min_score,
                       std::string_view id_template) {
  ElevateXml xml;
  xml.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<elevate>\n";
  for (const size_t i : strongest_entries(entries, which, min_score)) {
    const ScoredEntry& e = entries[i];
    if (append_query(e.term, document_id(id_template, e.article), &xml.text)) {
      ++xml.terms;
    } else {
      ++xml.skipped;
    }
  }
  xml.text += "</elevate>\n";
  return xml;
}

void write_elevate_file(const ElevateOptions& options,
                        const std::vector<ScoredEntry>& entries,
                        ChainScore which, double high_score,
                        const Progress& progress) {
  if (options.file.empty()) return;
  const ElevateXml xml =
      elevate_xml(entries, which, options.min_score.value_or(high_score),
                  options.id_template);
  base::replace_file(options.file, xml.text, "elevate file");
  if (xml.skipped > 0 && progress.warning) {
    progress.warning(base::counted(xml.skipped, "term", "terms") +
                     " left out of " + options.file +
                     ": XML 1.0 cannot hold the term or its document id "
                     "(a control character, U+FFFE, U+FFFF or bytes that "
                     "are not UTF-8)");
  }
  if (progress.summary) {
    progress.summary("wrote " + options.file + " (" +
                     base::counted(xml.terms, "best bet", "best bets") + ")");
  }
}

}  // namespace chains
