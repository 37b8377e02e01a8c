#include "search/server_requests.h"

#include <stdexcept>
#include <utility>

#include "search/server_error.h"

namespace search {
namespace {

bool is_answer(const http::Response& r) {
  return r.error.empty() && r.status < 300;
}

bool is_one_of(const http::Response& r, std::initializer_list<long> statuses) {
  if (!r.error.empty()) return false;
  for (const long status : statuses) {
    if (r.status == status) return true;
  }
  return false;
}

}  // namespace

ServerRequests::ServerRequests(http::Client& client) : client_(&client) {}

std::string ServerRequests::named(std::string_view verb,
                                  const std::string& url) {
  return std::string(verb) + " " + http::mask_password(url);
}

void ServerRequests::require_answer(const http::Response& r,
                                    std::string_view verb,
                                    const std::string& url) const {
  if (is_answer(r)) return;
  std::string text = named(verb, url) + ": ";
  std::string_view remedy;
  if (!r.error.empty()) {
    text += "no answer: " + r.error;
  } else {
    const ServerError error = read_server_error(r.status, r.body);
    text += error.describe();
    remedy = error.remedy();
  }
  if (!after_failure.empty()) text += "; " + after_failure;
  if (!remedy.empty()) text += " (" + std::string(remedy) + ")";
  throw std::runtime_error(text);
}

std::optional<JsonAnswer> ServerRequests::parse(const std::string& body,
                                                std::string* error) {
  if (!parser_ || parser_.use_count() > 1) {
    parser_ = std::make_shared<JsonParser>();
  }
  return JsonAnswer::parse(body, parser_, error);
}

JsonAnswer ServerRequests::parsed(const http::Response& r,
                                  std::string_view verb,
                                  const std::string& url) {
  require_answer(r, verb, url);
  std::string error;
  std::optional<JsonAnswer> answer = parse(r.body, &error);
  if (!answer) throw std::runtime_error(named(verb, url) + ": " + error);
  return std::move(*answer);
}

std::optional<JsonAnswer> ServerRequests::get(
    const std::string& url, std::initializer_list<long> absent) {
  const http::Response r = client_->get(url);
  if (is_one_of(r, absent)) return std::nullopt;
  return parsed(r, "GET", url);
}

std::optional<JsonAnswer> ServerRequests::look_up(const std::string& url) {
  const http::Response r = client_->get(url);
  if (!is_answer(r)) return std::nullopt;
  std::string error;
  return parse(r.body, &error);
}

void ServerRequests::put(const std::string& url, std::string_view json) {
  require_answer(client_->send("PUT", url, json, "application/json"), "PUT",
                 url);
}

void ServerRequests::remove(const std::string& url) {
  const http::Response r = client_->remove(url);
  if (!is_one_of(r, {404})) require_answer(r, "DELETE", url);
}

JsonAnswer ServerRequests::post_form(const std::string& url,
                                     const http::FormFields& fields) {
  return parsed(client_->send("POST", url, http::encode_form(fields),
                              "application/x-www-form-urlencoded"),
                "POST", url);
}

}  // namespace search
