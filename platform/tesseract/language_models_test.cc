/*
 * Runs modelForLanguage over a table of identifiers, then over strings with an embedded NUL, and
 * compares each result with the expected model name or with nothing.
 */
#include "platform/tesseract/language_models.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(ModelForLanguageTest, MapsIdentifiersToModels) {
  struct Case {
    const char* identifier;
    std::optional<std::string> model;
  } cases[] = {
      {"zh-Hans", "chi_sim"}, {"ZH_HANS", "chi_sim"}, {"zh-CN", "chi_sim"},
      {"zh", "chi_sim"},      {"zh-Hant", "chi_tra"}, {"zh-TW", "chi_tra"},
      {"zh_hk", "chi_tra"},   {"en-US", "eng"},       {"en", "eng"},
      {"EN_gb", "eng"},       {"ja", "jpn"},          {"ko-KR", "kor"},
      {"de-DE", "deu"},       {"nb", "nor"},          {"iw", "heb"},
      {"xx", std::nullopt},   {"", std::nullopt},     {"eng", std::nullopt},
      {"zh-XX", "chi_sim"},   {"e", std::nullopt},    {"zh-Hant-HK", "chi_tra"},
      {"zh-hkx", "chi_sim"},  {"-en", std::nullopt},
  };
  // A primary subtag has to match whole: neither "eng" nor "e" finds the entry for "en".
  for (const Case& c : cases) EXPECT_EQ(modelForLanguage(c.identifier), c.model) << c.identifier;
}

TEST(ModelForLanguageTest, ANulEndsNoSubtag) {
  using namespace std::string_literals;
  // The `s` suffix keeps the NUL, giving three characters; a plain literal would convert to "en"
  // and find "eng".
  EXPECT_EQ(modelForLanguage("en\0"s), std::nullopt);
  EXPECT_EQ(modelForLanguage("de\0-en"s), std::nullopt);
  EXPECT_EQ(modelForLanguage("zh-Hant\0"s), "chi_sim");  // Chinese, with a subtag it does not know
}

}  // namespace
}  // namespace wintext
