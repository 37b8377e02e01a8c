#include "base/same_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace base {
namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(SameFile, TellsOneFileUnderAnyNameFromTwo) {
  TempDir dir;
  const fs::path d = dir.path();
  std::ofstream(d / "a.txt") << "a";
  std::ofstream(d / "b.txt") << "b";
  fs::create_hard_link(d / "a.txt", d / "hard.txt");
  fs::create_symlink(d / "a.txt", d / "soft.txt");
  fs::create_directory(d / "sub");
  fs::create_directory_symlink(d / "sub", d / "via");
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"a.txt", "a.txt", true},
      {"a.txt", "b.txt", false},
      {"a.txt", "hard.txt", true},
      {"soft.txt", "a.txt", true},
      {"./a.txt", "sub/../a.txt", true},
      {"a.txt", "new.txt", false},  // one exists, one does not
      {"new.txt", "./new.txt", true},
      {"new.txt", "sub/../new.txt", true},
      {"sub/new.txt", "via/new.txt", true},
      {"new.txt", "sub/new.txt", false},
      {"new.txt", "other.txt", false},
  };
  const fs::path before = fs::current_path();
  fs::current_path(d);
  for (const auto& c : cases) {
    EXPECT_EQ(c.same, same_file(c.a, c.b)) << c.a << " " << c.b;
    EXPECT_EQ(c.same, same_file(c.b, c.a)) << c.b << " " << c.a;
    EXPECT_EQ(c.same, same_file((d / c.a).string(), c.b)) << c.a;
  }
  fs::current_path(before);
}

}  // namespace
}  // namespace base
