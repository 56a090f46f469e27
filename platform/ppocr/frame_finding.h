#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace wintext {

/// A thin outline drawn around a line's text: a badge ("FLAC", "NEW"), a key cap ("Ctrl"), a boxed
/// tag. The recogniser reads the outline's strokes as characters ("[NEW", "HD" as "周"), so it is
/// shown only what is inside.
struct Frame {
  /// The inside of the outline: the box around what its strokes enclose.
  cv::Rect inside;
  /// The box around the text's ink, within `inside`.
  cv::Rect text;

  bool operator==(const Frame&) const = default;
};

/// The frame around all the text of `grey` (8-bit, one channel: a line picture), in its pixels: a
/// closed outline of thin strokes, square or rounded, of any colour that stands out from the
/// background, whose inside holds one line of text with a gap all round and outside which there is
/// no other ink and a margin of background. Nothing when the picture is anything else: unframed or
/// underlined text, text between vertical rules, a cell whose borders are the picture's edges, a
/// box around several lines, text on a filled shape.
std::optional<Frame> findFrame(const cv::Mat& grey);

/// The box to read a framed line in, in the line picture's pixels: the text grown by the margins a
/// line box leaves around its ink, kept inside the frame.
cv::Rect lineInsideFrame(const Frame& frame);

}  // namespace wintext
