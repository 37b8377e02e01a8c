#include "phrases/language_data.h"

#include <utility>

namespace phrases {
namespace {

std::string& data_dir() {
  static std::string dir;
  return dir;
}

}  // namespace

void set_language_data_dir(std::string dir) { data_dir() = std::move(dir); }

const std::string& language_data_dir() { return data_dir(); }

}  // namespace phrases
