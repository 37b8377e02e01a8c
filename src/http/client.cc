#include "http/client.h"

#include <utility>

#include "http/transfer.h"

namespace http {
namespace {

Response no_handle() {
  Response response;
  response.error = "cannot start an HTTP request";
  return response;
}

}  // namespace

Client::Client(const Options& options)
    : transfer_(std::make_unique<Transfer>(options)) {}

Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

Response Client::get(const std::string& uri, std::string body_buffer) {
  if (!transfer_->ok()) return no_handle();
  transfer_->prepare(uri, Transfer::Method::kGet, std::move(body_buffer));
  return transfer_->finish(curl_easy_perform(transfer_->handle()));
}

Response Client::post_form(const std::string& uri, const FormFields& fields,
                           std::string body_buffer) {
  if (!transfer_->ok()) return no_handle();
  const std::string form = encode_form(fields);
  transfer_->prepare(uri, Transfer::Method::kPost, std::move(body_buffer),
                     &form);
  return transfer_->finish(curl_easy_perform(transfer_->handle()));
}

}  // namespace http
