#include "chains/search_term.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/lower_case.h"
#include "base/utf8.h"

namespace chains {
namespace {

bool escape_at(std::string_view s, size_t i) {
  return i + 2 < s.size() && s[i] == '%' && base::hex_value(s[i + 1]) >= 0 &&
         base::hex_value(s[i + 2]) >= 0;
}

// Appends the bytes of the run of escapes at `term[*i]` and moves `*i` past
// it. The run is read as UTF-8 as a whole, since one character may span
// several escapes; should it be ill-formed, it is appended again with each
// ill-formed part replaced by U+FFFD.
void append_escapes(std::string_view term, size_t* i, std::string* out) {
  const size_t from = out->size();
  for (; escape_at(term, *i); *i += 3) {
    out->push_back(static_cast<char>(base::hex_value(term[*i + 1]) * 16 +
                                     base::hex_value(term[*i + 2])));
  }
  const std::string_view run = std::string_view(*out).substr(from);
  if (base::find_invalid_utf8(run) == std::string_view::npos) return;
  const std::string bytes(run);
  out->resize(from);
  base::append_utf8_or_fffd(bytes, out);
}

}  // namespace

void filter_search_term(std::string_view term, std::string* out) {
  out->clear();
  for (size_t i = 0; i < term.size();) {
    const size_t percent = std::min(term.find('%', i), term.size());
    out->append(term.substr(i, percent - i));
    i = percent;
    if (escape_at(term, i)) {
      append_escapes(term, &i, out);
    } else if (i < term.size()) {
      out->push_back(term[i++]);
    }
  }
  std::replace(out->begin(), out->end(), '+', ' ');
  base::lower_case(out);
}

std::string filterSearchTerm(std::string_view term) {
  std::string out;
  filter_search_term(term, &out);
  return out;
}

}  // namespace chains
