#include "search/json_answer.h"

namespace search {

std::optional<JsonAnswer> JsonAnswer::parse(
    const std::string& body, std::shared_ptr<simdjson::dom::parser> parser,
    std::string* error) {
  JsonAnswer answer;
  answer.parser_ = std::move(parser);
  // Parse in place when the body has the padding the parser reads past its
  // end; otherwise the parser copies it.
  const bool padded =
      body.capacity() - body.size() >= simdjson::SIMDJSON_PADDING;
  const simdjson::error_code code =
      answer.parser_->parse(body.data(), body.size(), !padded)
          .get(answer.root_);
  if (code != simdjson::SUCCESS) {
    *error = std::string("JSON parse error: ") + simdjson::error_message(code);
    return std::nullopt;
  }
  return answer;
}

}  // namespace search
