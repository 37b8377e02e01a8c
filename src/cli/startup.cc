#include "cli/startup.h"

#include <stdexcept>

#include "cli/base_dir.h"
#include "phrases/language_data.h"

namespace cli {

Startup start_up(const Environment& env) {
  Startup startup;
  startup.language_dir = (base_dir() / phrases::kLanguageDataDirName).string();
  startup.documentation_base_url = env.documentation_base_url;
  startup.netrc_file = env.netrc_file;
  try {
    startup.stop = phrases::load_stop(startup.language_dir);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(
        std::string(e.what()) + "\n  (the language data is looked for in '" +
        startup.language_dir +
        "': run the installed search-vocab, or run it from a directory "
        "that holds langdata/)");
  }
  return startup;
}

}  // namespace cli
