#include "platform/tesseract/language_models.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>
#include <vector>

namespace wintext {
namespace {

std::string normalizedIdentifier(const std::string& identifier) {
  std::string normalized = identifier;
  for (char& c : normalized) {
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return normalized;
}

/// Subtags of a Chinese identifier that mean traditional characters.
constexpr const char* kTraditionalSubtags[] = {"hant", "tw", "hk", "mo"};

/// Primary language subtags (anything may follow them, such as a region).
constexpr std::pair<const char*, const char*> kPrimaryLanguages[] = {
    {"en", "eng"}, {"ja", "jpn"}, {"ko", "kor"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"},
    {"it", "ita"}, {"pt", "por"}, {"ru", "rus"}, {"uk", "ukr"}, {"nl", "nld"}, {"pl", "pol"},
    {"cs", "ces"}, {"sv", "swe"}, {"da", "dan"}, {"fi", "fin"}, {"nb", "nor"}, {"nn", "nor"},
    {"no", "nor"}, {"tr", "tur"}, {"el", "ell"}, {"hu", "hun"}, {"ro", "ron"}, {"sk", "slk"},
    {"sl", "slv"}, {"hr", "hrv"}, {"bg", "bul"}, {"he", "heb"}, {"iw", "heb"}, {"ar", "ara"},
    {"fa", "fas"}, {"hi", "hin"}, {"th", "tha"}, {"vi", "vie"}, {"id", "ind"}, {"ms", "msa"},
};

}  // namespace

std::optional<std::string> modelForLanguage(const std::string& identifier) {
  std::vector<std::string> subtags;
  std::istringstream parts(normalizedIdentifier(identifier));
  for (std::string part; std::getline(parts, part, '-');) subtags.push_back(part);
  if (subtags.empty()) return std::nullopt;
  const std::string& primary = subtags.front();
  if (primary == "zh") {
    // Traditional by script or region; simplified otherwise (zh, zh-Hans, zh-CN, zh-SG, ...).
    for (const char* subtag : kTraditionalSubtags) {
      if (std::find(subtags.begin() + 1, subtags.end(), subtag) != subtags.end()) return "chi_tra";
    }
    return "chi_sim";
  }
  for (const auto& [name, model] : kPrimaryLanguages) {
    if (primary == name) return model;
  }
  return std::nullopt;
}

}  // namespace wintext
