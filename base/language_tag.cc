/*
 * Splits an identifier into lower-case subtags and sorts Chinese by them; the checks compare with
 * lower-case literals, so a hand-built tag must be lower case too.
 */
#include "base/language_tag.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace wintext {
namespace {

/// Subtags of a Chinese identifier that mean traditional characters.
constexpr const char* kTraditionalSubtags[] = {"hant", "tw", "hk", "mo"};

}  // namespace

bool LanguageTag::traditionalChinese() const {
  if (primary != "zh") return false;
  return std::any_of(std::begin(kTraditionalSubtags), std::end(kTraditionalSubtags),
                     [&](const char* subtag) {
                       return std::find(rest.begin(), rest.end(), subtag) != rest.end();
                     });
}

bool LanguageTag::simplifiedChinese() const {
  // Traditional needs an explicit subtag, so plain "zh" counts as simplified.
  return primary == "zh" && !traditionalChinese();
}

LanguageTag parseLanguageTag(const std::string& identifier) {
  std::string normalized = identifier;
  for (char& c : normalized) {
    // std::tolower is undefined for negative values, which a plain char may hold.
    c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  LanguageTag tag;
  std::istringstream parts(normalized);
  std::getline(parts, tag.primary, '-');
  // "zh_Hant_TW" leaves "hant" and "tw" here, after "zh" became the primary.
  for (std::string part; std::getline(parts, part, '-');) tag.rest.push_back(part);
  return tag;
}

}  // namespace wintext
