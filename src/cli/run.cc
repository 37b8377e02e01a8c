#include "cli/run.h"

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "base/numbers.h"
#include "chains/create_search_chains.h"
#include "chains/redirects.h"
#include "cli/base_dir.h"
#include "cli/progress_printer.h"
#include "phrases/buildphrase.h"
#include "phrases/language_data.h"
#include "phrases/stop_words.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "search-vocab";

// What start-up fixed, handed to every command.
struct Startup {
  std::string language_dir;
  std::vector<std::string> stop;
  // DOCUMENTATION_BASE_URL, absent when unset.
  std::optional<std::string> documentation_base_url;
};

// A command: its word, the names of the arguments it needs after the word,
// and its handler, which receives those arguments in order.
struct Command {
  std::string_view word;
  std::vector<std::string_view> params;
  std::vector<std::string_view> optional_params;
  // `progress` is null unless progress is to be shown.
  void (*handler)(const std::vector<std::string>& args, const Startup& startup,
                  ProgressPrinter* progress);
};

void buildphrase(const std::vector<std::string>& args, const Startup& startup,
                 ProgressPrinter* progress) {
  phrases::StageFn stage;
  if (progress) stage = [progress](std::string_view s) { progress->line(s); };
  phrases::parsefileandcolloc(args[0], args[1], args[2], startup.stop,
                              startup.language_dir, stage);
}

int64_t whole_number(const std::string& text, const char* what) {
  const std::optional<int64_t> n = base::parse_int64(text);
  if (!n) {
    throw std::runtime_error(std::string(what) +
                             " must be a whole number, not '" + text + "'");
  }
  return *n;
}

chains::Progress chain_progress(ProgressPrinter* progress) {
  chains::Progress p;
  if (progress == nullptr) return p;
  p.events = [progress](int64_t done, int64_t total) {
    progress->events(done, total);
  };
  p.keys = [progress](size_t done, size_t total) {
    progress->keys(done, total);
  };
  p.summary = [progress](const std::string& s) { progress->line(s); };
  return p;
}

// The numbers are read before anything else happens.
void create_search_chains(const std::vector<std::string>& args, const Startup&,
                          ProgressPrinter* progress) {
  const int64_t days = whole_number(args[2], "DAYS (the time window)");
  const int64_t low = whole_number(args[3], "LOW (the low threshold)");
  const int64_t high = whole_number(args[4], "HIGH (the high threshold)");
  chains::earliest_time(0, days);  // out of range fails before any request
  chains::create_search_chains(args[0], args[1], days, low, high,
                               chain_progress(progress));
}

void resolve_redirects(const std::vector<std::string>& args,
                       const Startup& startup, ProgressPrinter* progress) {
  chains::resolve_redirects(
      args[0],
      args.size() > 1 ? std::optional<std::string>(args[1]) : std::nullopt,
      startup.documentation_base_url, chain_progress(progress));
}

// Searched in order; words are compared whole and case-sensitively.
const Command kCommands[] = {
    {"buildphrase", {"CORPUS", "SYNONYMS", "PHRASES"}, {}, buildphrase},
    {"create_search_chains",
     {"CORE_URL", "DEST", "DAYS", "LOW", "HIGH"},
     {},
     create_search_chains},
    {"resolve_redirects", {"MAPPING_FILE"}, {"PREFIX"}, resolve_redirects},
};

void print_usage(std::ostream& err) {
  err << "usage:\n";
  for (const Command& c : kCommands) {
    err << "  " << kProgram << ' ' << c.word;
    for (std::string_view p : c.params) err << ' ' << p;
    for (std::string_view p : c.optional_params) err << " [" << p << ']';
    err << '\n';
  }
}

int dispatch(const std::vector<std::string>& args, const Startup& startup,
             std::ostream& err, bool show_progress) {
  if (args.size() < 2) {
    err << kProgram << ": no command given\n";
    print_usage(err);
    return 2;
  }
  for (const Command& c : kCommands) {
    if (args[1] != c.word) continue;
    const size_t takes = c.params.size() + c.optional_params.size();
    const std::vector<std::string> params(
        args.begin() + 2, args.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(args.size(), 2 + takes)));
    if (params.size() < c.params.size()) {
      err << kProgram << ": " << c.word << ": missing argument "
          << c.params[params.size()] << '\n';
      print_usage(err);
      return 2;
    }
    ProgressPrinter printer(err);
    c.handler(params, startup, show_progress ? &printer : nullptr);
    return 0;
  }
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, const Environment& env,
        std::ostream& err, bool show_progress) {
  try {
    Startup startup;
    const std::string data_dir =
        (base_dir() / phrases::kLanguageDataDirName).string();
    startup.language_dir = data_dir;
    startup.documentation_base_url = env.documentation_base_url;
    try {
      startup.stop = phrases::load_stop(data_dir);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(
          std::string(e.what()) + "\n  (the language data is looked for in '" +
          data_dir +
          "': run the installed search-vocab, or run it from a directory "
          "that holds langdata/)");
    }
    return dispatch(args, startup, err, show_progress);
  } catch (const std::bad_alloc&) {
    err << kProgram << ": error: out of memory\n";
  } catch (const std::exception& e) {
    err << kProgram << ": error: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace cli
