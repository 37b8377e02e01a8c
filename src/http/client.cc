#include "http/client.h"

#include <utility>

#include "http/redirect.h"
#include "http/transfer.h"

namespace http {

Client::Client(const Options& options)
    : transfer_(std::make_unique<Transfer>(options)) {}

Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

namespace {

// Redirects one GET follows at most, as many as libcurl's default.
constexpr int kMaxRedirects = 20;

Response failed(std::string error) {
  Response response;
  response.error = std::move(error);
  return response;
}

Response not_started() {
  Response response = failed("cannot start an HTTP request");
  response.unsent = true;
  return response;
}

}  // namespace

// Redirects are followed here rather than by libcurl, which cannot keep
// them to one host (and looks a netrc up afresh for each host it reaches):
// each target is checked before it is asked, so that neither the request
// nor its credentials reach another host.
Response Client::get(const std::string& uri, std::string body_buffer) {
  if (!transfer_->ok()) return not_started();
  std::string at = uri;
  for (int redirects = 0;; ++redirects) {
    if (transfer_->out_of_time()) return transfer_->too_late();
    transfer_->prepare(at, Transfer::Method::kGet, std::move(body_buffer));
    Response response =
        transfer_->finish(curl_easy_perform(transfer_->handle()));
    const char* to = transfer_->redirect_url();
    if (!response.error.empty() || to == nullptr) return response;
    Redirect next = follow_redirect(at, to);
    if (next.url.empty() || redirects == kMaxRedirects) {
      Response refused = failed(
          next.url.empty() ? next.refusal
                           : "more than " + std::to_string(kMaxRedirects) +
                                 " redirects from " + mask_password(uri));
      refused.final = true;
      return refused;
    }
    body_buffer = std::move(response.body);
    at = std::move(next.url);
  }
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
