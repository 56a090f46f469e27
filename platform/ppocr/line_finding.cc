#include "platform/ppocr/line_finding.h"

#include <algorithm>
#include <cmath>

namespace wintext {
namespace {

/// The margins the detector's boxes leave around a line's ink, in ink heights: above and below,
/// and at each end (its unclip grows a kernel on every side by a share of the line's height).
constexpr double kVerticalMargin = 0.2;
constexpr double kHorizontalMargin = 0.25;
/// Ink lower than this is a rule or a dot, not a character the recogniser can read.
constexpr int kMinTextHeight = 4;
/// Text, however small, reads at 0.6 and above (measured on the tuning corpus); shapes read as
/// text far below.
constexpr float kMinDetectedLineConfidence = 0.5F;

}  // namespace

cv::Rect lineBoxAroundInk(const cv::Rect& ink, const cv::Size& pictureSize) {
  const int vertical = std::max(1, static_cast<int>(std::lround(kVerticalMargin * ink.height)));
  const int horizontal = std::max(1, static_cast<int>(std::lround(kHorizontalMargin * ink.height)));
  const cv::Rect grown(ink.x - horizontal, ink.y - vertical, ink.width + 2 * horizontal,
                       ink.height + 2 * vertical);
  return grown & cv::Rect(cv::Point(0, 0), pictureSize);
}

std::optional<FoundLines> lineFromInk(const std::optional<InkLine>& singleLineInk,
                                      const cv::Size& pictureSize) {
  // Placed from the letters' ink, a line whose underscores stand apart read narrow letters in
  // small light text otherwise than the detector's box does, as often worse as better (corpus 10:
  // 3 file names mended, 3 newly wrong, 9 read wrongly in another way).
  if (!singleLineInk || singleLineInk->strokesApart) return std::nullopt;
  // The margins come from the letters alone: the recogniser sees them at the size the detector's
  // box would show them, with the strokes below in the same picture.
  const cv::Rect box =
      lineBoxAroundInk(singleLineInk->letters, pictureSize) | singleLineInk->withStrokesBelow;
  return FoundLines{{box}, false};
}

FoundLines linesAfterDetection(std::vector<cv::Rect> detected,
                               const std::optional<cv::Rect>& textInk,
                               const std::optional<InkLine>& singleLineInk,
                               const cv::Size& pictureSize) {
  if (singleLineInk) {
    const int strokesEnd = std::min(singleLineInk->withStrokesBelow.br().y, pictureSize.height);
    for (cv::Rect& box : detected) {
      if ((box & singleLineInk->letters).empty() || box.br().y >= strokesEnd) continue;
      box.height = strokesEnd - box.y;
    }
  }
  if (!detected.empty()) return FoundLines{std::move(detected), true};
  if (!textInk || textInk->height < kMinTextHeight) return FoundLines{};
  return FoundLines{{lineBoxAroundInk(*textInk, pictureSize)}, false};
}

bool isText(const FoundLines& lines, float confidence) {
  return !lines.detected || confidence >= kMinDetectedLineConfidence;
}

}  // namespace wintext
