#include "platform/tesseract/language_models.h"

#include <utility>

#include "base/language_tag.h"

namespace wintext {
namespace {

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
  const LanguageTag tag = parseLanguageTag(identifier);
  // Traditional by script or region; simplified otherwise (zh, zh-Hans, zh-CN, zh-SG, ...).
  if (tag.traditionalChinese()) return "chi_tra";
  if (tag.simplifiedChinese()) return "chi_sim";
  for (const auto& [name, model] : kPrimaryLanguages) {
    if (tag.primary == name) return model;
  }
  return std::nullopt;
}

}  // namespace wintext
