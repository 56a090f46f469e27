#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/image.h"
#include "base/result.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// Region list as decoded from a request or the command line: inner arrays of four numbers are
/// regions [x, y, width, height] in region units; others are skipped.
using RegionList = std::vector<std::vector<double>>;

/// The most regions one reading takes.
inline constexpr std::size_t kMaxRegions = 1000;

/// Reads the text of each region of `image` (the whole image when `regions` is absent): one region
/// record {"rect", "texts"} per four-number region, in order. `scale` is image pixels per region
/// unit; cut-outs are enlarged by minScale / scale (at most 4) before recognition, at the fast
/// level (`fast`) with the recogniser's default languages and `languages` unused, otherwise with
/// `languages` in order of preference. Fails, with no partial result, when recognition fails on
/// any region, when `scale` is not a positive finite number, when a region's numbers do not fit a
/// reply, or when there are more than kMaxRegions regions.
Result<nlohmann::json> read(const Image& image, double scale,
                            const std::optional<RegionList>& regions, bool fast,
                            const std::vector<std::string>& languages, double minScale,
                            TextRecognizer& recognizer);

}  // namespace wintext
