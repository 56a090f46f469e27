#pragma once

#include <string>
#include <vector>

namespace wintext {

// What a request or a command line that leaves an option out gets.

/// The application whose window an "ocr" request reads.
inline constexpr const char* kDefaultOwner = "rekordbox";

/// Recognition languages, in order of preference.
inline const std::vector<std::string> kDefaultLanguages = {"zh-Hans", "en-US"};

/// Wanted pixels per point (or region unit); smaller cut-outs are enlarged.
inline constexpr double kDefaultMinScale = 2.0;

}  // namespace wintext
