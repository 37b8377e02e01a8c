#include "search/json_answer.h"

namespace search {

std::optional<JsonAnswer> JsonAnswer::parse(const std::string& body,
                                            std::string* error) {
  JsonAnswer answer;
  answer.parser_ = std::make_unique<simdjson::dom::parser>();
  const simdjson::error_code code =
      answer.parser_->parse(body).get(answer.root_);
  if (code != simdjson::SUCCESS) {
    *error = std::string("JSON parse error: ") + simdjson::error_message(code);
    return std::nullopt;
  }
  return answer;
}

}  // namespace search
