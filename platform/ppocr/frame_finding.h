#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <string>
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

/// The frames of a line picture.
struct LineFrames {
  /// The frame around all the line's text, which is then read inside it: a closed outline of thin
  /// strokes, square or rounded, of any colour that stands out from the background, whose inside
  /// holds one line of text with a gap all round, outside which there is no other ink, and which
  /// has background between it and the picture's edges.
  std::optional<Frame> aroundLine;
  /// When there is none, the frames around single words of the line ("24-bit" and "5.1" side by
  /// side, a badge after a title): outlines as above, each with text inside, which may reach two
  /// of the picture's edges (a detector's box ends on them); other ink may lie outside them, but
  /// none as tall as a frame (a character that encloses another, "回", is no frame).
  std::vector<Frame> aroundWords;
  /// 255 on the strokes of `aroundWords`, 0 elsewhere; the picture's size. Empty when there are
  /// none.
  cv::Mat strokes;
};

/// The frames of `grey` (8-bit, one channel: a line picture), in its pixels; none when there are
/// none: unframed or underlined text, text between vertical rules, a cell whose borders are the
/// picture's edges, a box around several lines, text on a filled shape.
LineFrames findFrames(const cv::Mat& grey);

/// Paints the strokes of the frames around words in `bgr` (8-bit, 3 channels) and its grey levels
/// `grey` with the colour of the picture's background, so that what is left is the text.
void paintOverFrames(const LineFrames& frames, cv::Mat& bgr, cv::Mat& grey);

/// Whether a line with a frame around all its text reads as what is inside the frame (`inside`,
/// read with mean confidence `insideConfidence`) rather than as the whole picture read frame and
/// all (`whole`). A character that encloses others ("回", "国", "图") has the shape of a frame
/// around its inner strokes, which read as another character or as nothing ("口", "玉", ""), while
/// the whole reads as the one CJK character it is; a badge's inside reads as a code of Latin
/// letters or digits, confidently, where its whole may read as one CJK character too ("HD" as
/// "周"). So the inside wins unless the whole is one CJK character and the inside is no such code.
bool readsInsideFrame(const std::string& inside, float insideConfidence, const std::string& whole);

/// Whether the inside of a frame around all of a line's text reads as a badge's code (see
/// readsInsideFrame), which settles the line without reading the whole picture.
bool readsAsFramedCode(const std::string& inside, float insideConfidence);

/// The box to read a framed line in, in the line picture's pixels: the text grown by the margins a
/// line box leaves around its ink, kept inside the frame.
cv::Rect lineInsideFrame(const Frame& frame);

}  // namespace wintext
