/*
 * Works out from a picture's size alone how it is scaled, padded and cut into overlapping tiles,
 * and translates areas of the picture into areas of that canvas. The scale comes first, then the
 * canvas, then either one tile or the grid that shows the least area, with one helper sizing the
 * tiles and another placing them. The area functions need the view made for the same picture size,
 * and an area in picture pixels has to pass through canvasArea before canvasPart, which counts in
 * canvas pixels.
 */
#include "platform/ppocr/detector_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace wintext {
namespace {

int roundUpToStride(int value) {
  return (value + DetectorView::kStride - 1) / DetectorView::kStride * DetectorView::kStride;
}

/// The side of `count` tiles that cover `length` canvas pixels overlapping by kTileOverlap: the
/// whole length for one tile.
int tileSide(int length, int count) {
  if (count == 1) return length;
  // Rounded up so that the tiles reach the end: 1952 pixels in 5 tiles give a share of 365, and
  // 365 + 128 = 493 becomes a side of 512.
  const int share = (length - kTileOverlap + count - 1) / count;
  return std::min(length, roundUpToStride(share + kTileOverlap));
}

/// The tiles' ranges [begin, end) along one side of `length`, `count` tiles of `side` spread
/// evenly, the first at 0 and the last at the end; with each the range it keeps.
struct Span {
  int begin, end, keptBegin, keptEnd;
};
std::vector<Span> spansAlong(int length, int count, int side) {
  std::vector<Span> spans;
  for (int i = 0; i < count; ++i) {
    // Five tiles of 512 along 1952 start 360 apart and so overlap by 152. A single tile is handled
    // apart because count - 1 would divide by zero.
    const int begin =
        count == 1 ? 0 : static_cast<int>(std::int64_t(length - side) * i / (count - 1));
    spans.push_back({begin, begin + side, 0, length});
  }
  for (int i = 1; i < count; ++i) {
    // With tiles at 0 and 360 of side 512 the seam is (360 + 512) / 2 = 436: one keeps up to it,
    // the next from it, so no pixel is kept twice.
    const int middle = (spans[i].begin + spans[i - 1].end) / 2;
    spans[i - 1].keptEnd = middle;
    spans[i].keptBegin = middle;
  }
  return spans;
}

}  // namespace

DetectorView detectorView(const cv::Size& pictureSize) {
  DetectorView view;
  const int longest = std::max(pictureSize.width, pictureSize.height);
  // A longest side of 1792 gives 1280 / 1792, about 0.71; 3840 would give 0.33 and is held at 0.5;
  // 640 would give 2 and is held at 1.
  view.scale = std::min(1.0, std::max(kFinestScale, static_cast<double>(kWholeSide) / longest));
  view.scaled =
      cv::Size(std::max(1, static_cast<int>(std::lround(pictureSize.width * view.scale))),
               std::max(1, static_cast<int>(std::lround(pictureSize.height * view.scale))));
  view.canvas = cv::Size(roundUpToStride(view.scaled.width + 2 * DetectorView::kMargin),
                         roundUpToStride(view.scaled.height + 2 * DetectorView::kMargin));

  if (view.canvas.area() <= kWholeArea) {
    const cv::Rect whole(cv::Point(0, 0), view.canvas);
    view.tiles.push_back({whole, whole});
    return view;
  }
  // The counts across and down whose tiles fit kTileArea and show the least area in all; of equal
  // ones, the fewest tiles.
  int across = 1, down = 1;
  std::int64_t least = std::numeric_limits<std::int64_t>::max();
  const int most = view.canvas.width / kTileOverlap + 1;
  for (int x = 1; x <= most; ++x) {
    const int width = tileSide(view.canvas.width, x);
    for (int y = 1; y <= view.canvas.height / kTileOverlap + 1; ++y) {
      const int height = tileSide(view.canvas.height, y);
      // Some pair of counts fits: at the largest counts a share is at most 128, so no side exceeds
      // 256. The product is taken in 64 bits because a long canvas in few tiles can be huge.
      if (std::int64_t(width) * height > kTileArea) continue;
      const std::int64_t shown = std::int64_t(x) * y * width * height;
      if (shown < least || (shown == least && x * y < across * down)) {
        least = shown;
        across = x;
        down = y;
      }
      break;  // more tiles down only show more
    }
  }
  const int width = tileSide(view.canvas.width, across);
  const int height = tileSide(view.canvas.height, down);
  for (const Span& row : spansAlong(view.canvas.height, down, height)) {
    for (const Span& column : spansAlong(view.canvas.width, across, width)) {
      view.tiles.push_back(
          {cv::Rect(column.begin, row.begin, width, height),
           cv::Rect(column.keptBegin, row.keptBegin, column.keptEnd - column.keptBegin,
                    row.keptEnd - row.keptBegin)});
    }
  }
  return view;
}

bool showsPartsExactly(const DetectorView& view) {
  return view.tiles.size() == 1;
}

cv::Rect canvasArea(const DetectorView& view, const cv::Rect& area) {
  // Rounded outwards so that partly covered canvas pixels count: at scale 0.5, columns 101 to 151
  // become 50 to 76, then 66 to 92 with the margin.
  const cv::Point topLeft(static_cast<int>(std::floor(area.x * view.scale)),
                          static_cast<int>(std::floor(area.y * view.scale)));
  const cv::Point bottomRight(static_cast<int>(std::ceil(area.br().x * view.scale)),
                              static_cast<int>(std::ceil(area.br().y * view.scale)));
  const cv::Point margin(DetectorView::kMargin, DetectorView::kMargin);
  return cv::Rect(topLeft + margin, bottomRight + margin) & cv::Rect(cv::Point(0, 0), view.canvas);
}

cv::Rect canvasPart(const DetectorView& view, const cv::Rect& area, int context) {
  const int stride = DetectorView::kStride;
  // Columns 300 to 340 with a context of 128 become 160 to 480. Clamping keeps the corners on the
  // stride, since the canvas's sides are multiples of it too.
  const cv::Point topLeft(std::max(0, (area.x - context) / stride * stride),
                          std::max(0, (area.y - context) / stride * stride));
  const cv::Point bottomRight(std::min(view.canvas.width, roundUpToStride(area.br().x + context)),
                              std::min(view.canvas.height, roundUpToStride(area.br().y + context)));
  return cv::Rect(topLeft, bottomRight);
}

}  // namespace wintext
