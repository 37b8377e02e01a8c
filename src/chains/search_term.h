// Normalisation of search terms as the analytics events record them.

#ifndef SRC_CHAINS_SEARCH_TERM_H_
#define SRC_CHAINS_SEARCH_TERM_H_

#include <string>
#include <string_view>

namespace chains {

// The term as the visitor meant it, in this order:
//   1. percent-decoding: each run of "%XX" escapes (either case of hex)
//      gives bytes read as UTF-8, every ill-formed part becoming U+FFFD;
//      a "%" without two hexadecimal digits stays; decoded once, so
//      "%2520" gives "%20";
//   2. every "+" becomes a space, one decoded from "%2B" too;
//   3. Unicode lower-casing by the default full mapping, with no locale
//      ("İ" gives "i̇", a final "Σ" gives "ς").
// `term` must be UTF-8.
std::string filterSearchTerm(std::string_view term);

// As `filterSearchTerm`, into `*out`, reusing its storage.
void filter_search_term(std::string_view term, std::string* out);

}  // namespace chains

#endif  // SRC_CHAINS_SEARCH_TERM_H_
