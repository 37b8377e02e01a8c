// Word tokens: never empty, never with a space, letters kept in order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "phrases/word_tokenizer.h"

namespace {

std::string letters(std::string_view s) {
  std::string out;
  for (char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out += c;
  }
  return out;
}

// The tokens, each followed by a space.
std::string check(std::string_view sentence) {
  phrases::WordTokenizer tokenizer(sentence);
  std::string_view token;
  std::string joined;
  std::string all;
  while (tokenizer.next(&token)) {
    if (token.empty() || token.find(' ') != std::string_view::npos)
      std::abort();
    joined += token;
    all.append(token).append(1, ' ');
  }
  if (letters(joined) != letters(sentence)) std::abort();
  return all;
}

// Cleaned text gives the same tokens to the tokenizer made for it.
void check_cleaned(std::string_view cleaned) {
  std::string all;
  phrases::CleanedTokenizer tokenizer;
  tokenizer.tokenize(cleaned, [&all](std::string_view token, bool) {
    all.append(token).append(1, ' ');
  });
  if (all != check(cleaned)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bytes as they come, and mapped onto the alphabet of cleaned text.
  const std::string raw(reinterpret_cast<const char*>(data), size);
  check(raw);
  std::string cleaned;
  for (uint8_t b : raw) cleaned += "abcdefghijklmnopqrstuvwxyz' "[b % 28];
  check_cleaned(cleaned);
  return 0;
}
