#include "base/percent_encode.h"

namespace base {

void append_percent_encoded(std::string_view text, KeepByte keep,
                            std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < text.size(); ++i) {
    if (keep(text, i)) {
      *out += text[i];
      continue;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    *out += '%';
    *out += kHex[byte >> 4];
    *out += kHex[byte & 0xF];
  }
}

}  // namespace base
