// libcurl, loaded on the first call into it rather than by the dynamic
// loader at start-up.
//
// Linked directly, libcurl and the thirty-odd libraries it pulls in (TLS,
// Kerberos, LDAP, SSH, ...) are mapped and relocated by every run, though
// most commands (`--help`, buildphrase) never send a request: `--help` took
// 14 ms and 11 MiB with them, 4 ms and 5 MiB without. So the functions of
// libcurl this room calls are defined here, as <curl/curl.h> declares them,
// each forwarding to the real one in libcurl.so.4, opened on the first call.

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(
      what +
      "; sending a request needs libcurl: install libcurl4 (Debian: "
      "apt install libcurl4)");
}

// Opened once, by whichever thread calls first; never closed, as libcurl
// may be used until the process ends.
void* library() {
  static void* const handle = [] {
    void* h = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      fail(std::string("cannot load libcurl: ") + dlerror());
    }
    return h;
  }();
  return handle;
}

template <typename Function>
Function find(const char* name) {
  void* const lib = library();
  dlerror();
  void* const symbol = dlsym(lib, name);
  if (symbol == nullptr) {
    const char* why = dlerror();
    fail(std::string(kLibrary) + " has no function " + name + " (" +
         (why ? why : "not found") +
         "): a library of that name that is not libcurl is found first "
         "(see LD_LIBRARY_PATH)");
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

// The function `name` of libcurl, typed as <curl/curl.h> declares it; looked
// up on its first use.
#define REAL(name)                                          \
  ([] {                                                     \
    static const auto found = find<decltype(&name)>(#name); \
    return found;                                           \
  }())

// What libcurl reads for an option of the "function pointer" range. Its
// exact type does not matter: every pointer passes alike on the ABIs
// libcurl is built for, and libcurl itself reads them so.
using AnyFunction = void (*)();

extern "C" {

CURLcode curl_global_init(long flags) { return REAL(curl_global_init)(flags); }
void curl_global_cleanup() { REAL(curl_global_cleanup)(); }
void curl_free(void* p) { REAL(curl_free)(p); }

CURL* curl_easy_init() { return REAL(curl_easy_init)(); }
void curl_easy_cleanup(CURL* curl) { REAL(curl_easy_cleanup)(curl); }
CURLcode curl_easy_perform(CURL* curl) { return REAL(curl_easy_perform)(curl); }
const char* curl_easy_strerror(CURLcode code) {
  return REAL(curl_easy_strerror)(code);
}

// The last named parameter of these two is an enum, as libcurl declares it:
// va_start works with it on every ABI libcurl is built for (libcurl's own
// definitions do the same), though the language leaves it undefined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvarargs"

// The parentheses keep the name from the three-argument macro of the header.
// The one argument is read as libcurl reads it, by the range of the option.
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
  const auto real = REAL(curl_easy_setopt);
  va_list args;
  va_start(args, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = real(curl, option, va_arg(args, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = real(curl, option, va_arg(args, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = real(curl, option, va_arg(args, AnyFunction));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = real(curl, option, va_arg(args, curl_off_t));
  } else {
    rc = real(curl, option, va_arg(args, curl_blob*));
  }
  va_end(args);
  return rc;
}

// Every piece of information is written through one pointer.
CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
  const auto real = REAL(curl_easy_getinfo);
  va_list args;
  va_start(args, info);
  void* const where = va_arg(args, void*);
  va_end(args);
  return real(curl, info, where);
}

#pragma GCC diagnostic pop

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return REAL(curl_slist_append)(list, text);
}
void curl_slist_free_all(curl_slist* list) { REAL(curl_slist_free_all)(list); }

CURLM* curl_multi_init() { return REAL(curl_multi_init)(); }
CURLMcode curl_multi_cleanup(CURLM* multi) {
  return REAL(curl_multi_cleanup)(multi);
}
CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
  return REAL(curl_multi_add_handle)(multi, curl);
}
CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
  return REAL(curl_multi_remove_handle)(multi, curl);
}
CURLMcode curl_multi_perform(CURLM* multi, int* running) {
  return REAL(curl_multi_perform)(multi, running);
}
CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[],
                          unsigned int extra_count, int timeout_ms,
                          int* ready) {
  return REAL(curl_multi_poll)(multi, extra, extra_count, timeout_ms, ready);
}
CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
  return REAL(curl_multi_info_read)(multi, left);
}
const char* curl_multi_strerror(CURLMcode code) {
  return REAL(curl_multi_strerror)(code);
}

CURLU* curl_url() { return REAL(curl_url)(); }
void curl_url_cleanup(CURLU* url) { REAL(curl_url_cleanup)(url); }
CURLUcode curl_url_get(CURLU* url, CURLUPart what, char** part,
                       unsigned int flags) {
  return REAL(curl_url_get)(url, what, part, flags);
}
CURLUcode curl_url_set(CURLU* url, CURLUPart what, const char* part,
                       unsigned int flags) {
  return REAL(curl_url_set)(url, what, part, flags);
}

}  // extern "C"
