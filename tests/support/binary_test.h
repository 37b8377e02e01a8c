// What the tests of the whole binary share: the binary's path, the helpers
// of this library by their short names, and the clock that events are
// stamped by. For test programs of add_binary_test only, which gives them
// the path as SEARCH_VOCAB_BIN.

#ifndef TESTS_SUPPORT_BINARY_TEST_H_
#define TESTS_SUPPORT_BINARY_TEST_H_

#include <chrono>
#include <cstdint>
#include <filesystem>

#include "support/fake_docs_site.h"
#include "support/fake_solr.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace testsupport {

// Milliseconds since the Unix epoch, as event times and `now` are given.
inline int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace testsupport

namespace fs = std::filesystem;
using testsupport::event;
using testsupport::FakeDocsSite;
using testsupport::FakeSolr;
using testsupport::now_ms;
using testsupport::read_file;
using testsupport::run_binary;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::write_file;

// The binary under test.
inline const fs::path kBinary = SEARCH_VOCAB_BIN;

#endif  // TESTS_SUPPORT_BINARY_TEST_H_
