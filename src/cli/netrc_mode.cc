#include "cli/netrc_mode.h"

#include <sys/stat.h>

#include <cstdio>

namespace cli {

// As ssh does for a private key, the file is still used: the warning is
// for the owner to mend, not a reason to fail a scheduled run.
std::optional<std::string> netrc_warning(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const unsigned mode = st.st_mode & 07777;
  if ((mode & 044) == 0) return std::nullopt;
  char octal[8];
  std::snprintf(octal, sizeof octal, "%04o", mode);
  return "netrc '" + path + "' is readable by others (mode " + octal +
         "): chmod 600 it";
}

}  // namespace cli
