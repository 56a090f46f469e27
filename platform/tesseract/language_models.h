#pragma once

#include <optional>
#include <string>

namespace wintext {

/// The Tesseract model name (traineddata file stem) for a language identifier such as "zh-Hans",
/// "en-US" or "de": compared case-insensitively, "_" read as "-". Nothing for identifiers without a
/// known model.
std::optional<std::string> modelForLanguage(const std::string& identifier);

}  // namespace wintext
