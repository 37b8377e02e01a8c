#include "chains/search_term.h"

#include <algorithm>

#include "base/lower_case.h"
#include "base/percent_encode.h"
#include "base/utf8.h"

namespace chains {
namespace {

// Appends the bytes of the run of escapes at `term[*i]` and moves `*i` past
// it. The run is read as UTF-8 as a whole, since one character may span
// several escapes; should it be ill-formed, it is appended again with each
// ill-formed part replaced by U+FFFD.
void append_escapes(std::string_view term, size_t* i, std::string* out) {
  const size_t from = out->size();
  for (; base::escape_at(term, *i); *i += 3) {
    out->push_back(base::escaped_byte(term, *i));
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
    if (base::escape_at(term, i)) {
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
