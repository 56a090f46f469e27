#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/image.h"

namespace wintext {

/// Colours of the marks, 0xRRGGBB, drawn opaque and one pixel wide.
inline constexpr std::uint32_t kRegionColour = 0xffd000;
inline constexpr std::uint32_t kLineColour = 0x00e5ff;
inline constexpr std::uint32_t kWordColour = 0xff40ff;

/// Units between two grid lines (and their labels).
inline constexpr int kGridSpacing = 100;
/// Height of the legend strip added below a picture with marks.
inline constexpr int kLegendHeight = 24;

/// The picture a person reads region rectangles off: `image` drawn at one pixel per region unit
/// (`scale` is image pixels per unit) under a light grid labelled every 100 units.
///
/// When `regionRecords` is an array of region records as a reply holds them ({"rect": [x, y, w,
/// h], "texts": [{"x", "y", "w", "h", "words": [...]}, ...]}, all in region units), each word box,
/// line box and region rectangle is outlined on top (in that order, so a region's outline is never
/// hidden), regions are numbered from 1 in reply order, and a legend strip of kLegendHeight pixels
/// is added below. Anything else (null) draws the grid only, at exactly the unit size. Boxes are
/// outlined on their outermost pixels: a box from x to x + w covers columns round(x) to
/// round(x + w) - 1. Nothing when `scale` is not a positive finite number or the picture cannot be
/// made.
std::optional<Image> drawOverlayPicture(const Image& image, double scale,
                                        const nlohmann::json& regionRecords);

/// The size in pixels of `length` image pixels at `scale` image pixels per unit: rounded, at
/// least 1.
int unitLength(int length, double scale);

}  // namespace wintext
