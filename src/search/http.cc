/*
 * Fetches a URI with libcurl and gives back a status and body or an error text; it also masks the
 * password in a URL. http_get escapes unsafe characters first, then lets append_body collect the
 * body while the transfer runs. An HTTP error status such as 404 counts as an answer here, and
 * error is set only when no request could be started or completed.
 */
#include "search/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace search {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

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

size_t append_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  // libcurl aborts the transfer if the returned count differs from what it passed in.
  return size * count;
}

// libcurl's global state is set up once, before the first handle.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

std::string encode_unsafe_uri_chars(const std::string& uri) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(uri.size());
  for (size_t i = 0; i < uri.size(); ++i) {
    const auto c = static_cast<unsigned char>(uri[i]);
    // A % followed by two hex digits is taken as already encoded: %41 stays, but %zz becomes
    // %25zz. Encoding the result again changes nothing.
    const bool stray_percent =
        c == '%' &&
        !(i + 2 < uri.size() && is_hex(uri[i + 1]) && is_hex(uri[i + 2]));
    if (needs_encoding(c) || stray_percent) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string mask_password(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const size_t authority = scheme + 3;
  const size_t end = url.find_first_of("/?#", authority);
  // The last @ before the path ends the password, so one that contains an @ is still masked whole.
  const size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < authority) return url;
  const size_t colon = url.find(':', authority);
  // A colon behind the @ belongs to the host part, so there is no password to mask.
  if (colon == std::string::npos || colon > at) return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

HttpResponse http_get(const std::string& uri) {
  static CurlGlobal global;
  HttpResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                           curl_easy_cleanup);
  if (!curl) {
    response.error = "cannot start an HTTP request";
    return response;
  }
  const std::string encoded = encode_unsafe_uri_chars(uri);
  char error[CURL_ERROR_SIZE] = "";
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, encoded.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // any the server offers
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  const CURLcode rc = curl_easy_perform(h);
  if (rc != CURLE_OK) {
    // The buffer holds the more detailed message when libcurl filled it; otherwise the general
    // text for the code serves.
    response.error = error[0] != '\0' ? error : curl_easy_strerror(rc);
    // Drop what arrived before the failure, so a partial body cannot pass for an answer.
    response.body.clear();
    return response;
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

}  // namespace search
