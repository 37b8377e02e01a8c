#include "cli/run.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string_view>

#include "chains/create_search_chains.h"
#include "chains/redirects.h"
#include "cli/base_dir.h"
#include "cli/progress_printer.h"
#include "phrases/language_data.h"
#include "phrases/phrase_list.h"
#include "phrases/stop_words.h"

namespace cli {
namespace {

constexpr std::string_view kProgram = "search-vocab";

// A command: its word, the names of the arguments it needs after the word,
// and its handler, which receives those arguments in order.
struct Command {
  std::string_view word;
  std::vector<std::string_view> params;
  std::vector<std::string_view> optional_params;
  // `progress` is null unless progress is to be shown.
  void (*handler)(const std::vector<std::string>& args,
                  ProgressPrinter* progress);
};

void buildphrase(const std::vector<std::string>& args,
                 ProgressPrinter* progress) {
  phrases::StageFn stage;
  if (progress) stage = [progress](std::string_view s) { progress->line(s); };
  phrases::parsefileandcolloc(args[0], args[1], args[2], stage);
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

void create_search_chains(const std::vector<std::string>& args,
                          ProgressPrinter* progress) {
  chains::run_create_search_chains(args, chain_progress(progress));
}

void resolve_redirects(const std::vector<std::string>& args,
                       ProgressPrinter* progress) {
  chains::run_resolve_redirects(args, chain_progress(progress));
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

int dispatch(const std::vector<std::string>& args, std::ostream& err,
             bool show_progress) {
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
    c.handler(params, show_progress ? &printer : nullptr);
    return 0;
  }
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& err,
        bool show_progress) {
  try {
    const std::string data_dir =
        (base_dir() / phrases::kLanguageDataDirName).string();
    phrases::set_language_data_dir(data_dir);
    try {
      phrases::load_stop(data_dir);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(
          std::string(e.what()) + "\n  (the language data is looked for in '" +
          data_dir +
          "': run the installed search-vocab, or run it from a directory "
          "that holds langdata/)");
    }
    return dispatch(args, err, show_progress);
  } catch (const std::bad_alloc&) {
    err << kProgram << ": error: out of memory\n";
  } catch (const std::exception& e) {
    err << kProgram << ": error: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace cli
