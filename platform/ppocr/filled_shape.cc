#include "platform/ppocr/filled_shape.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/ppocr/bgr_picture.h"

namespace wintext {
namespace {

/// Two colours are alike within this difference of their most different channel: the
/// anti-aliasing and noise of a flat colour stay within it, and a badge stands out from its
/// background by more on every theme.
constexpr int kAlike = 40;
/// The picture's corners that have the background's colour at least: a letter may reach one.
constexpr int kBackgroundCorners = 3;
/// The share of ink that may lie off the shape: a pixel or two of noise, never another word.
constexpr double kStrayInkShare = 0.02;
/// The shape is at least this share of the picture's height: a line picture cut around a badge
/// holds it whole; smaller shapes are parts of the text.
constexpr double kShapeHeightShare = 0.5;
/// The share of its box a shape fills at least: a rounded rectangle with ends of half its height,
/// 1.3 times as wide as high, fills 0.83 of it; an "O" 0.79.
constexpr double kFilledBoxShare = 0.82;
/// How deep into the shape its blended edge reaches at most, in pixels and as a share of its
/// height: a pixel or two as drawn, three where a 1x picture was enlarged twice (corpus 9's badges
/// at 10 px).
constexpr double kEdgeDepth = 3.0;
constexpr double kEdgeDepthShare = 0.15;
/// A band of the shape's edge along a picture cut inside it spans this share of its width at
/// least: the picture is cut along the shape, while a full stop or a comma the cut reaches is
/// short.
constexpr double kBandWidthShare = 0.5;
/// The share of the shape its own colour covers at least: text takes a fifth or so of a badge,
/// the counters of a bold "B" or "8" seen as text on it nearly half.
constexpr double kFillShare = 0.6;
/// The text stays this share of the shape's height at least from its left and right ends: a badge
/// leaves room for its rounded ends, a quarter to half its height (corpus 9's at 10 px: 0.3); a
/// character's counters lie a stroke from its outline, a fifth of its height in bold faces. A
/// lone "B" or "D" of the heaviest weights passes for a badge.
constexpr double kEndMargin = 0.25;

int colourDifference(const cv::Vec3b& a, const cv::Vec3b& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

/// The colour around the shape: that of three of the picture's four corners at least. A line
/// picture cut around a badge has background beyond its rounded corners, even where it is cut so
/// close that the badge's colour takes most of its edges.
std::optional<cv::Vec3b> backgroundColour(const cv::Mat& bgr) {
  const std::vector<cv::Vec3b> corners = {
      bgr.at<cv::Vec3b>(0, 0), bgr.at<cv::Vec3b>(0, bgr.cols - 1),
      bgr.at<cv::Vec3b>(bgr.rows - 1, 0), bgr.at<cv::Vec3b>(bgr.rows - 1, bgr.cols - 1)};
  const cv::Vec3b background = medianColour(corners);
  const auto alike = std::count_if(corners.begin(), corners.end(), [&](const cv::Vec3b& corner) {
    return colourDifference(corner, background) <= kAlike;
  });
  if (alike < kBackgroundCorners) return std::nullopt;
  return background;
}

/// 255 where `bgr` (within `within`, when given) is unlike `colour`, 0 elsewhere.
cv::Mat unlikeColour(const cv::Mat& bgr, const cv::Vec3b& colour, const cv::Mat& within = {}) {
  cv::Mat unlike(bgr.size(), CV_8U, cv::Scalar(0));
  for (int y = 0; y < bgr.rows; ++y) {
    const auto* pixel = bgr.ptr<cv::Vec3b>(y);
    const std::uint8_t* inside = within.empty() ? nullptr : within.ptr<std::uint8_t>(y);
    auto* out = unlike.ptr<std::uint8_t>(y);
    for (int x = 0; x < bgr.cols; ++x) {
      if ((inside == nullptr || inside[x] != 0) && colourDifference(pixel[x], colour) > kAlike) {
        out[x] = 255;
      }
    }
  }
  return unlike;
}

/// The largest connected part of `ink` with its holes filled.
cv::Mat largestFilledPart(const cv::Mat& ink) {
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  cv::Mat filled(ink.size(), CV_8U, cv::Scalar(0));
  if (count < 2) return filled;
  int largest = 1;
  for (int label = 2; label < count; ++label) {
    if (stats.at<int>(label, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) {
      largest = label;
    }
  }
  std::vector<std::vector<cv::Point>> outline;
  cv::findContours(labels == largest, outline, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  cv::drawContours(filled, outline, -1, cv::Scalar(255), cv::FILLED);
  return filled;
}

/// What a filled shape holds besides its colour.
struct TextOnShape {
  /// 255 on the text's ink.
  cv::Mat ink;
  /// 255 on the shape without its edge, where its colour blends with the background's.
  cv::Mat clean;
};

/// The text on `shape` (255 on its pixels) of colour `fill` in `bgr`: what is unlike the fill and
/// stays off the shape's outermost pixels. What reaches them is its edge, blended with the
/// background over a pixel or two, more where the picture was enlarged; none when what reaches
/// them goes deeper than an edge does, as text touching the outline would.
std::optional<TextOnShape> textOn(const cv::Mat& bgr, const cv::Mat& shape, const cv::Vec3b& fill) {
  const cv::Mat unlike = unlikeColour(bgr, fill, shape);
  cv::Mat inner;
  cv::erode(shape, inner, cv::Mat(), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  // Beyond the picture's edges lies background: a shape cut close reaches them.
  cv::Mat framed;
  cv::copyMakeBorder(shape, framed, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::Mat framedDepth;
  cv::distanceTransform(framed, framedDepth, cv::DIST_L2, 3);
  const cv::Mat depth = framedDepth(cv::Rect(1, 1, shape.cols, shape.rows));
  const double deepestEdge = std::max(kEdgeDepth, kEdgeDepthShare * cv::boundingRect(shape).height);

  cv::Mat labels;
  const int count = cv::connectedComponents(unlike, labels, 8, CV_32S);
  std::vector<bool> edge(static_cast<std::size_t>(count), false);
  std::vector<float> deepest(static_cast<std::size_t>(count), 0.0F);
  for (int y = 0; y < bgr.rows; ++y) {
    for (int x = 0; x < bgr.cols; ++x) {
      const int label = labels.at<int>(y, x);
      if (label == 0) continue;
      if (inner.at<std::uint8_t>(y, x) == 0) edge[label] = true;
      deepest[label] = std::max(deepest[label], depth.at<float>(y, x));
    }
  }
  TextOnShape text{cv::Mat(bgr.size(), CV_8U, cv::Scalar(0)), shape.clone()};
  for (int y = 0; y < bgr.rows; ++y) {
    for (int x = 0; x < bgr.cols; ++x) {
      const int label = labels.at<int>(y, x);
      if (inner.at<std::uint8_t>(y, x) == 0) text.clean.at<std::uint8_t>(y, x) = 0;
      if (label == 0) continue;
      if (!edge[label]) {
        text.ink.at<std::uint8_t>(y, x) = 255;
      } else if (deepest[label] > deepestEdge) {
        return std::nullopt;
      } else {
        text.clean.at<std::uint8_t>(y, x) = 0;
      }
    }
  }
  return text;
}

}  // namespace

std::optional<FilledShape> findFilledShape(const cv::Mat& bgr) {
  if (bgr.rows < 3 || bgr.cols < 3) return std::nullopt;
  const std::optional<cv::Vec3b> background = backgroundColour(bgr);
  if (!background) return std::nullopt;
  const cv::Mat ink = unlikeColour(bgr, *background);
  cv::Mat shape = largestFilledPart(ink);
  const int area = cv::countNonZero(shape);
  if (area == 0) return std::nullopt;
  const cv::Rect box = cv::boundingRect(shape);
  if (box.height < kShapeHeightShare * bgr.rows || area < kFilledBoxShare * box.area()) {
    return std::nullopt;
  }
  cv::Mat stray;
  cv::bitwise_and(ink, ~shape, stray);
  if (cv::countNonZero(stray) > kStrayInkShare * area) return std::nullopt;

  std::vector<cv::Vec3b> pixels;
  pixels.reserve(static_cast<std::size_t>(area));
  for (int y = box.y; y < box.br().y; ++y) {
    for (int x = box.x; x < box.br().x; ++x) {
      if (shape.at<std::uint8_t>(y, x) != 0) pixels.push_back(bgr.at<cv::Vec3b>(y, x));
    }
  }
  const cv::Vec3b fill = medianColour(std::move(pixels));
  if (colourDifference(fill, *background) <= kAlike) return std::nullopt;
  const std::optional<TextOnShape> text = textOn(bgr, shape, fill);
  if (!text) return std::nullopt;
  const int textArea = cv::countNonZero(text->ink);
  if (textArea == 0 || area - textArea < kFillShare * area) return std::nullopt;
  const cv::Rect textBox = cv::boundingRect(text->ink);
  const double endMargin = kEndMargin * box.height;
  if (textBox.x - box.x < endMargin || box.br().x - textBox.br().x < endMargin) {
    return std::nullopt;
  }
  return FilledShape{text->clean, fill, textBox};
}

std::optional<FilledShape> findShapeCutInside(const cv::Mat& bgr) {
  if (bgr.rows < 3 || bgr.cols < 3) return std::nullopt;
  std::vector<cv::Vec3b> pixels(bgr.begin<cv::Vec3b>(), bgr.end<cv::Vec3b>());
  const cv::Vec3b fill = medianColour(std::move(pixels));
  const cv::Mat unlike = unlikeColour(bgr, fill);
  if (cv::countNonZero(unlike) > (1 - kFillShare) * bgr.total()) return std::nullopt;
  cv::Mat labels;
  cv::Mat stats;
  cv::Mat centroids;
  const int count = cv::connectedComponentsWithStats(unlike, labels, stats, centroids, 8, CV_32S);
  const double deepestBand = std::max(kEdgeDepth - 1, kEdgeDepthShare * bgr.rows);
  cv::Mat bands(bgr.size(), CV_8U, cv::Scalar(0));
  for (int label = 1; label < count; ++label) {
    const int top = stats.at<int>(label, cv::CC_STAT_TOP);
    const int bottom = top + stats.at<int>(label, cv::CC_STAT_HEIGHT);
    const bool alongTop = top == 0 && bottom <= deepestBand;
    const bool alongBottom = bottom == bgr.rows && bgr.rows - top <= deepestBand;
    if ((alongTop || alongBottom) &&
        stats.at<int>(label, cv::CC_STAT_WIDTH) >= kBandWidthShare * bgr.cols) {
      bands.setTo(255, labels == label);
    }
  }
  if (cv::countNonZero(bands) == 0) return std::nullopt;
  cv::Mat text;
  cv::bitwise_and(unlike, ~bands, text);
  if (cv::countNonZero(text) == 0) return std::nullopt;
  return FilledShape{~bands, fill, cv::boundingRect(text)};
}

void paintAroundShape(const FilledShape& shape, cv::Mat& bgr, cv::Mat& grey) {
  const cv::Mat around = shape.mask == 0;
  bgr.setTo(cv::Scalar(shape.fill[0], shape.fill[1], shape.fill[2]), around);
  cv::Mat fillGrey;
  cv::cvtColor(cv::Mat(1, 1, CV_8UC3, cv::Scalar(shape.fill[0], shape.fill[1], shape.fill[2])),
               fillGrey, cv::COLOR_BGR2GRAY);
  grey.setTo(cv::Scalar(fillGrey.at<std::uint8_t>(0, 0)), around);
}

}  // namespace wintext
