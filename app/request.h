#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "reading/read.h"

namespace wintext {

/// A decoded request line. Fields after `cmd` are absent when the key is missing or null; present
/// values, empty ones included, are kept exactly as sent (defaults are applied by their users).
struct Request {
  std::string cmd;
  std::optional<std::string> owner;
  std::optional<std::string> level;
  std::optional<RegionList> regions;
  std::optional<std::vector<std::string>> languages;
  std::optional<double> minScale;
};

/// Decodes the UTF-8 bytes of one request line: one JSON object; "cmd" a string; "owner" and
/// "level" strings; "regions" an array of arrays of numbers; "languages" an array of strings;
/// "minScale" a number. Keys match case-sensitively; other keys are ignored whatever they hold. The
/// first field that breaks its rule fails the whole decoding with a description.
Result<Request> decodeRequest(std::string_view bytes);

/// Reads `value` as an array of arrays of JSON numbers (integers count as numbers, booleans and
/// null do not). Nothing when it is anything else. Shared with the command line's "--regions".
std::optional<RegionList> regionListFrom(const nlohmann::json& value);

/// Parses all of `bytes` (a NUL byte ends nothing) as exactly one JSON text, keeping only the
/// members of a top-level object whose keys are in `keptKeys` (so that bulky or deeply nested
/// members under other keys cost nothing to keep). Numbers beyond the range of a 64-bit float fail
/// the parse. Fails with a description.
Result<nlohmann::json> parseJson(std::string_view bytes, const std::vector<std::string>& keptKeys);

}  // namespace wintext
