// Terms run through a field type's query analyzer on the search server
// (its /analysis/field handler), up to the synonym filter.

#ifndef SRC_PUBLISH_FIELD_ANALYSIS_H_
#define SRC_PUBLISH_FIELD_ANALYSIS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "search/server_requests.h"

namespace publish {

// A token and where its text stood in its term, in UTF-16 code units (as
// the server counts).
struct Token {
  std::string text;
  int64_t start = 0;
  int64_t end = 0;
};

// What the analyzer made of one term.
struct AnalyzedTerm {
  // The tokenizer's tokens: the words as written.
  std::vector<Token> words;
  // The tokens of the last stage before the synonym filter (the last stage
  // when the analyzer has none): what the synonym filter is given.
  std::vector<Token> tokens;
};

struct FieldAnalysis {
  // The core's URL, "http://HOST:PORT/solr/CORE".
  std::string core_url = {};
  // The field type whose query analyzer runs.
  std::string field_type = {};
  // The most bytes of terms one request carries; a term longer than this
  // goes alone.
  size_t max_batch_bytes = 64 * 1024;
};

// Throws `std::runtime_error` with the server's words ("No such field type
// [T]") unless the core of `where` answers for its field type, so that a
// wrong name is told plainly before any term is sent.
void require_field_type(const FieldAnalysis& where,
                        search::ServerRequests& server);

// Called with each term's place in the terms given and what the analyzer
// made of it, in order; nothing is kept once it returns.
using TermSink = std::function<void(size_t index, const AnalyzedTerm& term)>;

// Hands `sink` what the analyzer makes of each of `terms` (none holds a
// line end). The terms of a batch travel as one value joined by line ends,
// and their tokens are told apart by their offsets. Throws
// `std::runtime_error` naming the request when it fails (see
// `search::ServerRequests`) or its answer lacks the field type's query
// analysis.
void analyze_terms(const std::vector<std::string>& terms,
                   const FieldAnalysis& where, search::ServerRequests& server,
                   const TermSink& sink);

}  // namespace publish

#endif  // SRC_PUBLISH_FIELD_ANALYSIS_H_
