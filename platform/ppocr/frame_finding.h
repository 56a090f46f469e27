#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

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

/// The frames of a line whose words are framed one by one ("24-bit" and "5.1" side by side, each
/// in its own box), and their strokes.
struct FramedWords {
  std::vector<Frame> frames;
  /// 255 on the frames' strokes, 0 elsewhere; the line picture's size. Empty when there are none.
  cv::Mat strokes;
};

/// The frames in `grey` (8-bit, one channel: a line picture) that each hold a word of the line:
/// thin closed outlines, as findFrame takes them, with text inside; other ink may lie outside
/// them, but none as tall as a frame (a character that encloses another, "回", is not taken for a
/// frame). Nothing when there are none.
FramedWords findFramedWords(const cv::Mat& grey);

/// Paints the strokes of `words` in `bgr` (8-bit, 3 channels) and its grey levels `grey` with the
/// colour of the picture's background, so that what is left is the text.
void paintOverFrames(const FramedWords& words, cv::Mat& bgr, cv::Mat& grey);

/// The box to read a framed line in, in the line picture's pixels: the text grown by the margins a
/// line box leaves around its ink, kept inside the frame.
cv::Rect lineInsideFrame(const Frame& frame);

}  // namespace wintext
