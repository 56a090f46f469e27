#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

#include "platform/ppocr/ink_map.h"

namespace wintext {

/// The boxes of the lines to read in a picture, and whether the detector found them.
struct FoundLines {
  std::vector<cv::Rect> boxes;
  bool detected = false;

  bool operator==(const FoundLines&) const = default;
};

/// A box around a line's ink grown by about the margin the detector leaves around a line's ink, so
/// that the recogniser sees a line found from the ink as it sees one the detector found; inside
/// the picture of `pictureSize`.
cv::Rect lineBoxAroundInk(const cv::Rect& ink, const cv::Size& pictureSize);

/// The line to read when the picture's ink is one plain line of text (`singleLineInk`, see
/// InkMap::singleLine): the detector would find the same box at several times the cost. The box is
/// the one around the letters' ink, reaching down to the fainter strokes below them where those lie
/// further. Nothing when there is no such line, or when its strokes below stand apart as clearly
/// as its letters: the detector must look.
std::optional<FoundLines> lineFromInk(const std::optional<InkLine>& singleLineInk,
                                      const cv::Size& pictureSize);

/// The lines to read after the detector looked: the lines it found, those over the letters of
/// `singleLineInk` reaching down to its strokes below (the detector's box can end above an
/// underscore), or when it found none (a lone character, a short badge), the box around the text
/// (`textInk`, see InkMap::textBox) when that is tall enough to hold a character.
FoundLines linesAfterDetection(std::vector<cv::Rect> detected,
                               const std::optional<cv::Rect>& textInk,
                               const std::optional<InkLine>& singleLineInk,
                               const cv::Size& pictureSize);

/// Whether a line read with `confidence` is text. Lines the detector finds whose characters the
/// recogniser reads with less than even odds on average are shapes: waveforms, meters and icons
/// come back as strings like "llhlm". Lines found from the ink are always kept: their ink was
/// judged text already.
bool isText(const FoundLines& lines, float confidence);

}  // namespace wintext
