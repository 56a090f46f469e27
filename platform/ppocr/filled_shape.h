#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace wintext {

/// A filled shape a line's text is drawn on: a key badge ("8A", "Dm"), a coloured tag, a button.
/// The recogniser reads the shape's rounded ends and edges as characters ("5A)", "(C#m.") or reads
/// nothing at all, and reads the text well once the shape's colour reaches the picture's edges.
struct FilledShape {
  /// 255 on the shape's pixels, the text it holds included, but for its edge, where its colour
  /// blends with the background's; the line picture's size.
  cv::Mat mask;
  /// The shape's colour (blue, green, red).
  cv::Vec3b fill;
  /// The box around the text's ink, within the shape.
  cv::Rect text;
};

/// The filled shape of the line picture `bgr` (8-bit, 3 channels) that all its text is drawn on;
/// none when the text stands on the picture's own background, or the shape is rather a character
/// (a lone "D" or "8", whose counters would pass for text on it).
std::optional<FilledShape> findFilledShape(const cv::Mat& bgr);

/// The shape of the line picture `bgr` (8-bit, 3 channels) cut inside a filled shape, as a
/// detector's box around a tag's text is: most of it has one colour, and the shape's edge shows
/// only as thin bands along its top or bottom, which would pass for the text's ink there (a
/// capital "P" sitting on the band reads as a small "p"). The mask leaves out the bands; none when
/// there are none.
std::optional<FilledShape> findShapeCutInside(const cv::Mat& bgr);

/// Paints everything in `bgr` and its grey levels `grey` off `shape`'s mask, its blended edge
/// included, with the shape's colour.
void paintAroundShape(const FilledShape& shape, cv::Mat& bgr, cv::Mat& grey);

}  // namespace wintext
