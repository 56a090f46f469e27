#include "platform/ppocr/detection_memory.h"

#include <algorithm>

#include "platform/ppocr/detector_view.h"

namespace wintext {
namespace {

/// The digests of `picture`'s blocks, row by row.
std::vector<PixelKey> blocksOf(const cv::Mat& picture) {
  std::vector<PixelKey> blocks;
  const std::size_t pixelBytes = picture.elemSize();
  for (int y = 0; y < picture.rows; y += kBlockSide) {
    const int rows = std::min(kBlockSide, picture.rows - y);
    for (int x = 0; x < picture.cols; x += kBlockSide) {
      const int columns = std::min(kBlockSide, picture.cols - x);
      blocks.emplace_back(picture.ptr<std::uint8_t>(y, x), pixelBytes * columns, picture.step[0],
                          rows, "");
    }
  }
  return blocks;
}

/// The picture's outermost pixels: its top and bottom rows, then its left and right columns.
std::vector<std::uint8_t> edgesOf(const cv::Mat& picture) {
  const std::size_t pixelBytes = picture.elemSize();
  std::vector<std::uint8_t> edges;
  edges.reserve(pixelBytes * 2 * (picture.cols + picture.rows));
  for (const int y : {0, picture.rows - 1}) {
    const std::uint8_t* row = picture.ptr<std::uint8_t>(y);
    edges.insert(edges.end(), row, row + pixelBytes * picture.cols);
  }
  for (const int x : {0, picture.cols - 1}) {
    for (int y = 0; y < picture.rows; ++y) {
      const std::uint8_t* pixel = picture.ptr<std::uint8_t>(y, x);
      edges.insert(edges.end(), pixel, pixel + pixelBytes);
    }
  }
  return edges;
}

/// The box around the blocks that differ between two fingerprints of pictures of `size`; nothing
/// when none does.
std::optional<cv::Rect> changedArea(const std::vector<PixelKey>& before,
                                    const std::vector<PixelKey>& after, const cv::Size& size) {
  const int across = (size.width + kBlockSide - 1) / kBlockSide;
  std::optional<cv::Rect> changed;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int x = static_cast<int>(i) % across * kBlockSide;
    const int y = static_cast<int>(i) / across * kBlockSide;
    const cv::Rect block = cv::Rect(x, y, kBlockSide, kBlockSide) & cv::Rect(cv::Point(0, 0), size);
    changed = changed ? (*changed | block) : block;
  }
  return changed;
}

/// `area` grown to cover every line's kernel that touches it or lies next to it.
cv::Rect coveringKernels(cv::Rect area, const std::vector<DetectedLine>& lines) {
  for (bool grew = true; grew;) {
    grew = false;
    const cv::Rect neighbourhood(area.x - 1, area.y - 1, area.width + 2, area.height + 2);
    for (const DetectedLine& line : lines) {
      if ((line.kernel & neighbourhood).empty() || (line.kernel & area) == line.kernel) continue;
      area |= line.kernel;
      grew = true;
    }
  }
  return area;
}

/// How many canvas pixels beyond the changed picture pixels their change can move a score enough
/// to matter: a kernel's edge that is not the changed line's own.
constexpr int kReach = 8;
/// How many times the area is grown to hold the lines found in it before the whole picture is
/// detected instead.
constexpr int kMostGrowths = 3;

}  // namespace

DetectionMemory::DetectionMemory(std::size_t pictures, int context)
    : capacity_(pictures), context_(context) {}

Result<std::vector<DetectedLine>> DetectionMemory::detect(TextDetector& detector,
                                                          const cv::Mat& picture) {
  // A picture the detector sees in tiles is never looked at in part: its fingerprint would be
  // made for nothing.
  if (capacity_ == 0 || !showsPartsExactly(detectorView(picture.size()))) {
    return detector.detectLines(picture);
  }
  std::vector<PixelKey> blocks = blocksOf(picture);
  std::vector<std::uint8_t> edges = edgesOf(picture);
  const auto before = std::find_if(pictures_.begin(), pictures_.end(),
                                   [&](const Picture& p) { return p.size == picture.size(); });
  std::optional<std::vector<DetectedLine>> lines;
  if (before != pictures_.end()) {
    const std::optional<cv::Rect> changed = changedArea(before->blocks, blocks, picture.size());
    if (!changed) {
      lines = before->lines;
    } else if (edges == before->edges &&
               changed->area() <= kMostChangedShare * picture.size().area()) {
      // The picture's edges set the colour its canvas is padded with: a change there is a change
      // everywhere.
      Result<std::optional<std::vector<DetectedLine>>> part =
          detectAround(detector, picture, *before, *changed);
      if (!part) {
        pictures_.erase(before);
        return part.error();
      }
      lines = std::move(*part);
      if (lines) ++partDetections_;
    }
  }
  if (!lines) {
    Result<std::vector<DetectedLine>> whole = detector.detectLines(picture);
    if (!whole) return whole.error();
    lines = std::move(*whole);
  }

  Picture remembered{picture.size(), std::move(blocks), std::move(edges), *lines};
  if (before != pictures_.end()) pictures_.erase(before);
  pictures_.insert(pictures_.begin(), std::move(remembered));
  if (pictures_.size() > capacity_) pictures_.pop_back();
  return std::move(*lines);
}

Result<std::optional<std::vector<DetectedLine>>> DetectionMemory::detectAround(
    TextDetector& detector, const cv::Mat& picture, const Picture& before,
    const cv::Rect& changed) {
  const DetectorView view = detectorView(picture.size());
  const cv::Rect canvas(cv::Point(0, 0), view.canvas);
  const cv::Rect touched = canvasArea(view, changed);
  cv::Rect area = cv::Rect(touched.x - kReach, touched.y - kReach, touched.width + 2 * kReach,
                           touched.height + 2 * kReach) &
                  canvas;
  for (int growth = 0; growth <= kMostGrowths; ++growth) {
    // A line that crosses into the area is found again whole.
    area = coveringKernels(area, before.lines);
    if (area.area() > kMostChangedShare * canvas.area()) {
      return std::optional<std::vector<DetectedLine>>();
    }
    Result<std::vector<DetectedLine>> found = detector.detectPart(picture, area, context_);
    if (!found) return found.error();
    cv::Rect covered = area;
    for (const DetectedLine& line : *found) covered |= line.kernel;
    if (covered != area) {
      // A new line reaches out of the area: look again with all of it inside.
      area = covered;
      continue;
    }
    std::vector<DetectedLine> lines = std::move(*found);
    for (const DetectedLine& line : before.lines) {
      if ((line.kernel & area).empty()) lines.push_back(line);
    }
    return std::optional(std::move(lines));
  }
  return std::optional<std::vector<DetectedLine>>();
}

}  // namespace wintext
