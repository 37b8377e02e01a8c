// Corpus cleaning against a plain reference of the four alternatives and of
// the apostrophes that are quotation marks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "phrases/clean.h"

namespace {

bool letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool space(char32_t c) { return base::is_unicode_space(c); }
bool closer(char32_t c) {
  return c == '.' || c == ':' || c == '!' || c == '?' || c == ',' || c == ';' ||
         c == ')';
}
bool marked(char32_t c) {
  return !space(c) && !letter(c) && !closer(c) && c != '\'' && c != '-';
}

// The cleaning, written as plainly as it can be said, over code points.
std::string reference(const std::vector<char32_t>& t) {
  const size_t n = t.size();
  auto run_end = [&](size_t p) {
    while (p < n && letter(t[p])) ++p;
    return p;
  };
  std::string out;
  size_t p = 0;
  while (p < n) {
    const size_t q = run_end(p);
    if (q < n && marked(t[q])) {
      out += ' ';
      p = run_end(q + 1);
    } else if (q < n && closer(t[q]) && q + 1 < n && !space(t[q + 1])) {
      out += ' ';
      p = q + 1;
      while (p < n && !space(t[p])) ++p;
    } else if (!letter(t[p]) && p + 1 < n && t[p + 1] == '-') {
      out += ' ';
      p = run_end(p + 2);
    } else if ((space(t[p]) && t[p] != ' ') || closer(t[p]) || t[p] == '-') {
      out += ' ';
      ++p;
    } else {
      const char32_t c = t[p];
      out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      ++p;
    }
  }
  return out;
}

// Then, in each word (a run of letters and apostrophes), an apostrophe
// stays only with a letter before it and one after it in its word, or with
// no letter before it and "tis" or "twas" as the letters right after it.
std::string without_quote_marks(const std::string& in) {
  std::string out = in;
  const auto is_letter = [](char c) { return c >= 'a' && c <= 'z'; };
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\'') continue;
    size_t start = i;
    while (start > 0 && in[start - 1] != ' ') --start;
    size_t end = i;
    while (end < in.size() && in[end] != ' ') ++end;
    bool before = false;
    for (size_t j = start; j < i; ++j) before |= is_letter(in[j]);
    bool after = false;
    for (size_t j = i + 1; j < end; ++j) after |= is_letter(in[j]);
    size_t run = i + 1;
    while (run < in.size() && is_letter(in[run])) ++run;
    const std::string letters = in.substr(i + 1, run - i - 1);
    const bool opens = !before && (letters == "tis" || letters == "twas");
    if (!(before && after) && !opens) out[i] = ' ';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string text = input;
  size_t bad = 0;
  const bool ok = phrases::clean_corpus(&text, &bad);
  const size_t invalid = base::find_invalid_utf8(input);
  if (ok != (invalid == std::string::npos)) std::abort();
  if (!ok) {
    if (bad != invalid) std::abort();
    return 0;
  }
  std::vector<char32_t> cps;
  for (size_t i = 0; i < input.size();) {
    const base::Utf8Char c = base::decode_utf8(input, i);
    i += c.len;
    if (c.cp == '\r' && i < input.size() && input[i] == '\n') continue;
    cps.push_back(c.cp == '\r' ? '\n' : c.cp);
  }
  for (char c : text) {
    if (!((c >= 'a' && c <= 'z') || c == '\'' || c == ' ')) std::abort();
  }
  if (text != without_quote_marks(reference(cps))) std::abort();
  // Cleaned apart at the last place to cut, the two pieces give the same.
  const size_t cut = phrases::clean_cut(input.data(), input.size());
  if (cut != 0) {
    std::string first = input.substr(0, cut);
    std::string second = input.substr(cut);
    if (!phrases::clean_corpus(&first, &bad) ||
        !phrases::clean_corpus(&second, &bad) || first + second != text) {
      std::abort();
    }
  }
  return 0;
}
