#include "http/http.h"

#include "base/ascii.h"
#include "base/percent_encode.h"

namespace http {
namespace {

bool needs_encoding(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '#':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

// A '%' stays only where it starts an escape the URI already holds.
bool may_stand(std::string_view uri, size_t i) {
  if (uri[i] == '%') return base::escape_at(uri, i);
  return !needs_encoding(static_cast<unsigned char>(uri[i]));
}

}  // namespace

std::string encode_unsafe_uri_chars(const std::string& uri) {
  std::string out;
  out.reserve(uri.size());
  base::append_percent_encoded(uri, may_stand, &out);
  return out;
}

std::string encode_component(std::string_view text) {
  const base::KeepByte unreserved = [](std::string_view t, size_t i) {
    return base::is_unreserved(t[i]);
  };
  std::string out;
  base::append_percent_encoded(text, unreserved, &out);
  return out;
}

std::string encode_form(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += encode_component(name) + '=' + encode_component(value);
  }
  return out;
}

// A URL without a scheme ("u:p@h/solr") is taken as libcurl takes it, as
// if "http://" came first, so that its password is hidden too.
std::string mask_password(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = url.find_first_of("/?#", authority);
  const size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < authority) return url;
  const size_t colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

bool is_web_url(std::string_view url) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (url.size() >= scheme.size() &&
        base::iequals(url.substr(0, scheme.size()), scheme)) {
      return true;
    }
  }
  return false;
}

std::string_view without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

const std::string* Response::header(const std::string& name) const {
  for (const auto& [field, value] : headers) {
    if (base::iequals(field, name)) return &value;
  }
  return nullptr;
}

}  // namespace http
