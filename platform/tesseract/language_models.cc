#include "platform/tesseract/language_models.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace wintext {
namespace {

std::string normalizedIdentifier(const std::string& identifier) {
  std::string normalized = identifier;
  for (char& c : normalized) {
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return normalized;
}

/// Whole identifiers that pick a model by their script or region.
constexpr std::pair<const char*, const char*> kWholeIdentifiers[] = {
    {"zh", "chi_sim"},         {"zh-hans", "chi_sim"},    {"zh-cn", "chi_sim"},
    {"zh-sg", "chi_sim"},      {"zh-hans-cn", "chi_sim"}, {"zh-hans-sg", "chi_sim"},
    {"zh-hant", "chi_tra"},    {"zh-tw", "chi_tra"},      {"zh-hk", "chi_tra"},
    {"zh-mo", "chi_tra"},      {"zh-hant-tw", "chi_tra"}, {"zh-hant-hk", "chi_tra"},
    {"zh-hant-mo", "chi_tra"},
};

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
  const std::string normalized = normalizedIdentifier(identifier);
  for (const auto& [name, model] : kWholeIdentifiers) {
    if (normalized == name) return model;
  }
  const std::string primary = normalized.substr(0, normalized.find('-'));
  // Chinese with a subtag not listed above names no script we can tell apart.
  for (const auto& [name, model] : kPrimaryLanguages) {
    if (primary == name) return model;
  }
  return std::nullopt;
}

}  // namespace wintext
