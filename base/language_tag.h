#pragma once

#include <string>
#include <vector>

namespace wintext {

/// A language identifier such as "zh-Hans", "en_US" or "DE", taken apart: its subtags in lower
/// case, "_" read as "-".
struct LanguageTag {
  /// The primary language subtag ("zh", "en"); empty for an empty identifier.
  std::string primary;
  /// The subtags after the primary one (script, region, ...), in order.
  std::vector<std::string> rest;

  /// True for Chinese written in simplified characters: "zh" with no script or region that means
  /// traditional ones (Hant, TW, HK, MO).
  bool simplifiedChinese() const;
  /// True for Chinese written in traditional characters.
  bool traditionalChinese() const;
};

LanguageTag parseLanguageTag(const std::string& identifier);

}  // namespace wintext
