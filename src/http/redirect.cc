#include "http/redirect.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

#include "base/ascii.h"
#include "http/http.h"

namespace http {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// `url` parsed, with any scheme accepted so that a redirect to another one
// is named rather than failed as unparsable; null when it cannot be parsed.
UrlHandle parse(const std::string& url) {
  UrlHandle h(curl_url(), curl_url_cleanup);
  if (h && curl_url_set(h.get(), CURLUPART_URL, url.c_str(),
                        CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    h.reset();
  }
  return h;
}

std::optional<std::string> part(CURLU* url, CURLUPart which,
                                unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK) return std::nullopt;
  std::string value = text;
  curl_free(text);
  return value;
}

// "scheme://host:port", the port filled in when the URL leaves it out;
// "scheme://" for a URL without a host ("file:///etc/passwd").
std::string origin(CURLU* url) {
  const std::string scheme = part(url, CURLUPART_SCHEME).value_or("") + "://";
  const std::optional<std::string> host = part(url, CURLUPART_HOST);
  if (!host || host->empty()) return scheme;
  return scheme + *host + ":" +
         part(url, CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
}

}  // namespace

Redirect follow_redirect(const std::string& from, const std::string& to) {
  const UrlHandle source = parse(from);
  const UrlHandle target = parse(to);
  const std::string named =
      "redirected from " + mask_password(from) + " to " + mask_password(to);
  if (!source || !target) {
    return {"", named + ", which cannot be read as a URL; not followed"};
  }
  const std::string here = origin(source.get());
  const std::string there = origin(target.get());
  if (!base::iequals(here, there)) {
    return {"", named + ": " + there + " is not " + here +
                    ", and a redirect is followed only within the same "
                    "scheme, host and port"};
  }
  if (!part(target.get(), CURLUPART_USER)) {
    for (const CURLUPart which : {CURLUPART_USER, CURLUPART_PASSWORD}) {
      if (const auto value = part(source.get(), which)) {
        curl_url_set(target.get(), which, value->c_str(), 0);
      }
    }
  }
  return {part(target.get(), CURLUPART_URL).value_or(to), ""};
}

}  // namespace http
