#include "search/json_answer.h"

#include <algorithm>

namespace search {
namespace {

// The parser grows its buffers to the exact size of a larger document, and
// the pages of a pass differ a little in size: without room to spare, every
// larger page would replace buffers of hundreds of megabytes, and the
// system would hand out fresh, zeroed memory for each. False when the memory
// cannot be had, which leaves the parser to ask for just what it needs.
bool make_room(JsonParser* p, size_t size) {
  if (p->parser.capacity() >= size && p->document.capacity() >= size) {
    return true;
  }
  const size_t room = std::min(size + size / 4, p->parser.max_capacity());
  return room >= size && p->document.allocate(room) == simdjson::SUCCESS &&
         p->parser.allocate(room) == simdjson::SUCCESS;
}

}  // namespace

std::optional<JsonAnswer> JsonAnswer::parse(const std::string& body,
                                            std::shared_ptr<JsonParser> parser,
                                            std::string* error) {
  JsonAnswer answer;
  answer.parser_ = std::move(parser);
  make_room(answer.parser_.get(), body.size());
  // Parse in place when the body has the padding the parser reads past its
  // end; otherwise the parser copies it.
  const bool padded =
      body.capacity() - body.size() >= simdjson::SIMDJSON_PADDING;
  JsonParser& p = *answer.parser_;
  const simdjson::error_code code =
      p.parser
          .parse_into_document(p.document, body.data(), body.size(), !padded)
          .get(answer.root_);
  if (code != simdjson::SUCCESS) {
    *error = std::string("JSON parse error: ") + simdjson::error_message(code);
    return std::nullopt;
  }
  return answer;
}

}  // namespace search
