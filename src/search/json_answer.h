// A parsed JSON answer of the search server.

#ifndef SRC_SEARCH_JSON_ANSWER_H_
#define SRC_SEARCH_JSON_ANSWER_H_

#include <simdjson.h>

#include <memory>
#include <optional>
#include <string>

namespace search {

// A parser and the document it fills, kept from answer to answer so that
// their buffers, sized for the largest answer so far, are reused.
struct JsonParser {
  simdjson::dom::parser parser;
  simdjson::dom::document document;
};

// The whole JSON value of a response body, parsed once and kept in the
// parser's compact form: callers walk it (a page's "response"."docs" holds up
// to 100,000 documents) without copying documents into another tree. Objects
// keep the member order of the body. Move-only; the elements that `root`
// leads to stay valid as long as the answer does.
class JsonAnswer {
 public:
  // Parses `body` with `parser`, which the answer keeps for as long as it
  // lives (so a caller may reuse a parser that no live answer holds); on
  // malformed JSON returns no answer and stores the parser's description in
  // `*error`.
  static std::optional<JsonAnswer> parse(const std::string& body,
                                         std::shared_ptr<JsonParser> parser,
                                         std::string* error);

  simdjson::dom::element root() const { return root_; }

 private:
  JsonAnswer() = default;

  std::shared_ptr<JsonParser> parser_;
  simdjson::dom::element root_;
};

}  // namespace search

#endif  // SRC_SEARCH_JSON_ANSWER_H_
