#include "http/client.h"

#include <utility>

#include "http/transfer.h"

namespace http {

Client::Client(const Options& options)
    : transfer_(std::make_unique<Transfer>(options)) {}

Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

namespace {

Response not_started() {
  Response response;
  response.error = "cannot start an HTTP request";
  response.unsent = true;
  return response;
}

}  // namespace

Response Client::get(const std::string& uri, std::string body_buffer) {
  if (!transfer_->ok()) return not_started();
  if (transfer_->out_of_time()) return transfer_->too_late();
  transfer_->prepare(uri, Transfer::Method::kGet, std::move(body_buffer));
  return transfer_->finish(curl_easy_perform(transfer_->handle()));
}

Response Client::send(const char* verb, const std::string& uri,
                      std::string_view body, std::string_view content_type) {
  if (!transfer_->ok()) return not_started();
  if (transfer_->out_of_time()) return transfer_->too_late();
  transfer_->prepare(uri, Transfer::Change{verb, body, content_type});
  return transfer_->finish(curl_easy_perform(transfer_->handle()));
}

Response Client::remove(const std::string& uri) {
  if (!transfer_->ok()) return not_started();
  if (transfer_->out_of_time()) return transfer_->too_late();
  transfer_->prepare(uri, Transfer::Change{"DELETE", {}, {}});
  return transfer_->finish(curl_easy_perform(transfer_->handle()));
}

}  // namespace http
