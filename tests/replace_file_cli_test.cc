// The files the built binary replaces reach the disk before they take the
// old file's place: seen in its system calls, traced by strace.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/binary_test.h"

namespace {

// strace on the PATH; empty when there is none.
fs::path find_strace() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && fs::exists(fs::path(dir) / "strace")) {
      return fs::path(dir) / "strace";
    }
  }
  return {};
}

// The traced binary's sanitizer options: LeakSanitizer cannot run under a
// tracer, and in a sanitized build the other tests check for leaks.
std::string without_leak_check() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") +
         (given != nullptr && *given != '\0' ? std::string(given) + ":" : "") +
         "detect_leaks=0";
}

// A file name of the trace, its random ending ("p.txt.tmp-Ab3xYz") made
// the same in every run ("p.txt.tmp-*").
std::string name_of(const std::string& path) {
  static const std::regex temporary(R"(\.tmp-[A-Za-z0-9]{6}$)");
  return std::regex_replace(fs::path(path).filename().string(), temporary,
                            ".tmp-*");
}

// The successful fsync, fdatasync and rename calls of an strace output made
// with -y, one a line: "fsync NAME" and "rename FROM TO".
std::string syncs_and_renames(const std::string& trace) {
  static const std::regex sync(
      R"re(\b(?:fsync|fdatasync)\(\d+<([^>]*)>\) += 0)re");
  static const std::regex rename(
      R"re(\brename(?:at2?)?\([^"]*"([^"]*)"[^"]*"([^"]*)".*\) += 0)re");
  std::string calls;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, sync)) {
      calls += "fsync " + name_of(m[1]) + "\n";
    } else if (std::regex_search(line, m, rename)) {
      calls += "rename " + name_of(m[1]) + " " + name_of(m[2]) + "\n";
    }
  }
  return calls;
}

// Each part file, a new one and one that replaces an older file, is flushed
// to disk as a temporary file before it is renamed over its name: after a
// crash the name holds the old content or the new, never an empty file.
TEST(ReplaceFile, FlushesEachFileBeforeItsRename) {
  const fs::path strace = find_strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  TempDir dir;
  const fs::path trace = dir.path() / "trace";
  const RunResult probe =
      run_binary(strace, {"-qq", "-o", trace.string(), "true"}, dir.path());
  if (probe.status != 0) GTEST_SKIP() << "strace cannot trace: " << probe.err;

  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  write_file(work / "syn.txt", "a,bc\nd,e\n");
  write_file(work / "p-001.txt", "old part\n");
  const RunResult r = run_binary(
      strace,
      {"-f", "-qq", "-y", "-E", without_leak_check(), "-e", "signal=none", "-e",
       "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace.string(),
       "--", kBinary.string(), "split-list", "--max-bytes", "8", "syn.txt",
       "p"},
      work);
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("a,bc\n", read_file(work / "p-001.txt"));
  EXPECT_EQ("d,e\n", read_file(work / "p-002.txt"));
  EXPECT_EQ(
      "fsync p-001.txt.tmp-*\n"
      "rename p-001.txt.tmp-* p-001.txt\n"
      "fsync p-002.txt.tmp-*\n"
      "rename p-002.txt.tmp-* p-002.txt\n",
      syncs_and_renames(read_file(trace)));
}

}  // namespace
