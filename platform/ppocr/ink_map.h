#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace wintext {

/// The ink of one line of text.
struct InkLine {
  /// The band of rows its letters fill, every row holding ink.
  cv::Rect letters;
  /// The letters with the strokes that lie apart below them (underscores); `letters` when there
  /// are none.
  cv::Rect withStrokesBelow;
  /// Some of those strokes stand out as clearly as the letters, a blank row between them: the
  /// line has two bands of text ink. Otherwise they are fainter than the letters, or none.
  bool strokesApart = false;

  bool operator==(const InkLine&) const = default;
};

/// Where the ink of a picture of text is: the pixels that stand out from its background, whatever
/// the polarity (light text on dark, dark on light, text on a coloured badge). The background is
/// the commonest grey level.
class InkMap {
 public:
  /// `grey` is 8-bit, one channel.
  explicit InkMap(const cv::Mat& grey);

  /// 255 where there is ink, 0 elsewhere; the size of the grey picture.
  const cv::Mat& mask() const { return mask_; }
  /// True when the picture's grey levels barely vary: there is nothing to read.
  bool blank() const { return blank_; }
  /// The box around all ink, without thin lines along the picture's full height or width (grid
  /// lines and borders at a cut-out's edge); nothing when there is none.
  std::optional<cv::Rect> inkBox() const;
  /// The ink when it forms one line of text: a single band of rows (lines along the edges left
  /// aside) that is not mostly filled, as a badge or a button is, widened to fainter strokes at its
  /// ends within its rows (a leading minus), with below it nothing but strokes of its own (an
  /// underscore under a line with no descender). Nothing otherwise.
  std::optional<InkLine> singleLine() const;
  /// The box around the text: around all ink, or, where that ink is mostly a filled shape (a badge,
  /// a button), around what stands out from the shape's own colour inside it. Nothing when there
  /// is no ink.
  std::optional<cv::Rect> textBox() const;

 private:
  cv::Mat grey_;
  /// The commonest grey level, the background the ink stands out from (unset when blank).
  int background_ = 0;
  cv::Mat mask_;
  /// The mask without thin lines along the full height or width.
  cv::Mat text_;
  bool blank_ = true;
};

/// Clears from `mask` the runs of columns (or rows, with `byRows`) that are ink over nearly their
/// whole length and thin: grid lines and borders, not text.
void clearThinLines(cv::Mat& mask, bool byRows);

}  // namespace wintext
