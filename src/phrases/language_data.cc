#include "phrases/language_data.h"

#include <filesystem>

namespace phrases {

SentenceModel load_english_sentence_model(const std::string& dir) {
  return load_sentence_model(
      (std::filesystem::path(dir) / kSentenceModelFileName).string());
}

}  // namespace phrases
