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

/// How to read an image.
struct ReadOptions {
  /// Image pixels per region unit: a positive finite number.
  double scale = 1;
  /// The regions to read; nothing for the whole image.
  std::optional<RegionList> regions;
  /// The level, and the languages in order of preference (the fast level's recogniser keeps its
  /// default languages: the list is not passed on).
  RecognitionOptions recognition;
  /// Wanted pixels per region unit: cut-outs are enlarged by minScale / scale (at most 4).
  double minScale = 2;
};

/// Reads the text of each region of `image` as `options` say: one region record {"rect", "texts"}
/// per four-number region, in order. Fails, with no partial result, when recognition fails on any
/// region, when the scale is not a positive finite number, when a region's numbers do not fit a
/// reply, or when there are more than kMaxRegions regions.
Result<nlohmann::json> read(const Image& image, const ReadOptions& options,
                            TextRecognizer& recognizer);

}  // namespace wintext
