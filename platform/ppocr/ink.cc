#include "platform/ppocr/ink.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

namespace wintext {
namespace {

/// Grey pictures whose levels span less than this hold no text.
constexpr int kBlankRange = 32;
/// A pixel is ink when it differs from the background by at least this share of the largest
/// difference in the picture, and never by less than kMinInkContrast. Within a line, anti-aliased
/// edges count, so that gaps between characters are measured between their outlines:
constexpr double kInkShare = 0.3;
/// Over a whole picture, only the body of the strokes: the margin of another colour around a
/// badge, or the soft edge of the badge itself, is not taken for text.
constexpr double kTextInkShare = 0.5;
constexpr int kMinInkContrast = 24;
/// A band of ink lower than this is not taken for a line of text on its own.
constexpr int kMinLineHeight = 6;
/// Ink covering more than this share of its box is a filled shape with text on it, not text (a bold
/// capital covers up to about two thirds of its box).
constexpr double kMostlyFilled = 0.8;

int commonestLevel(const cv::Mat& grey) {
  std::array<int, 256> histogram{};
  for (int y = 0; y < grey.rows; ++y) {
    const std::uint8_t* row = grey.ptr<std::uint8_t>(y);
    for (int x = 0; x < grey.cols; ++x) ++histogram[row[x]];
  }
  return static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

cv::Mat inkAgainst(const cv::Mat& grey, int background, double share = kInkShare) {
  cv::Mat distance;
  cv::absdiff(grey, cv::Scalar(background), distance);
  double largest = 0;
  cv::minMaxLoc(distance, nullptr, &largest);
  const double threshold = std::max<double>(kMinInkContrast, share * largest);
  cv::Mat mask;
  cv::threshold(distance, mask, threshold - 1, 255, cv::THRESH_BINARY);
  return mask;
}

/// Clears runs of columns (or rows, with `byRows`) that are ink over nearly their full length and
/// thin: lines, not text.
void clearThinLines(cv::Mat& mask, bool byRows) {
  const int length = byRows ? mask.cols : mask.rows;
  const int count = byRows ? mask.rows : mask.cols;
  const int thinnest = std::max(3, count / 8);
  auto full = [&](int index) {
    const cv::Mat line = byRows ? mask.row(index) : mask.col(index);
    return cv::countNonZero(line) >= 0.85 * length;
  };
  for (int index = 0; index < count;) {
    if (!full(index)) {
      ++index;
      continue;
    }
    int end = index;
    while (end < count && full(end)) ++end;
    if (end - index <= thinnest) {
      for (int i = index; i < end; ++i) (byRows ? mask.row(i) : mask.col(i)).setTo(0);
    }
    index = end;
  }
}

bool mostlyFilled(const cv::Mat& mask, const cv::Rect& box) {
  return cv::countNonZero(mask(box)) > kMostlyFilled * box.area();
}

/// The box around the ink of `mask` that does not touch its border: inside a shape, the corners
/// outside a rounded outline and the outline's own edge are left out.
std::optional<cv::Rect> innerInkBox(const cv::Mat& mask) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
  cv::Rect united;
  for (int label = 1; label < count; ++label) {
    const cv::Rect box(
        stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
        stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
    if (box.x == 0 || box.y == 0 || box.br().x == mask.cols || box.br().y == mask.rows) continue;
    united = united.empty() ? box : (united | box);
  }
  if (united.empty()) return std::nullopt;
  return united;
}

}  // namespace

InkMap::InkMap(const cv::Mat& grey) : grey_(grey) {
  double darkest = 0, lightest = 0;
  cv::minMaxLoc(grey, &darkest, &lightest);
  blank_ = lightest - darkest < kBlankRange;
  if (blank_) {
    mask_ = cv::Mat::zeros(grey.size(), CV_8U);
    return;
  }
  mask_ = inkAgainst(grey, commonestLevel(grey), kTextInkShare);
  text_ = mask_.clone();
  clearThinLines(text_, false);
  clearThinLines(text_, true);
}

std::optional<cv::Rect> InkMap::inkBox() const {
  if (blank_) return std::nullopt;
  const cv::Rect box = cv::boundingRect(text_);
  if (box.empty()) return std::nullopt;
  return box;
}

std::optional<cv::Rect> InkMap::singleLineBox() const {
  const std::optional<cv::Rect> box = inkBox();
  if (!box || box->height < kMinLineHeight) return std::nullopt;
  for (int y = box->y; y < box->br().y; ++y) {
    if (cv::countNonZero(text_.row(y)) == 0) return std::nullopt;
  }
  if (mostlyFilled(text_, *box)) return std::nullopt;
  return box;
}

std::optional<cv::Rect> InkMap::textBox() const {
  const std::optional<cv::Rect> box = inkBox();
  if (!box || !mostlyFilled(text_, *box)) return box;
  const cv::Mat shape = grey_(*box);
  const std::optional<cv::Rect> inside =
      innerInkBox(inkAgainst(shape, commonestLevel(shape), kTextInkShare));
  if (!inside) return box;
  return *inside + box->tl();
}

LineInk::LineInk(const cv::Mat& grey, const cv::Rect& box)
    : top_(box.width, -1), bottom_(box.width, -1) {
  const cv::Mat line = grey(box);
  const cv::Mat mask = inkAgainst(line, commonestLevel(line));
  for (int y = 0; y < mask.rows; ++y) {
    const std::uint8_t* row = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < mask.cols; ++x) {
      if (!row[x]) continue;
      if (top_[x] < 0) top_[x] = y;
      bottom_[x] = y + 1;
    }
  }
}

std::optional<std::pair<int, int>> LineInk::rows(int begin, int end) const {
  int top = -1, bottom = -1;
  for (int x = std::max(begin, 0); x < std::min(end, width()); ++x) {
    if (top_[x] < 0) continue;
    top = top < 0 ? top_[x] : std::min(top, top_[x]);
    bottom = std::max(bottom, bottom_[x]);
  }
  if (top < 0) return std::nullopt;
  return std::pair{top, bottom};
}

}  // namespace wintext
