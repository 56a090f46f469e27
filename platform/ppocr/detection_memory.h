#pragma once

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "platform/ppocr/text_detector.h"
#include "platform/reuse/pixel_key.h"

namespace wintext {

/// What the detector found in the last few pictures, each of its own size, with a fingerprint of
/// each picture in blocks. A poller reads the same window over and over while little of it changes
/// (a clock ticks): in a picture of a size it remembers, the detector is shown only what changed
/// since, with a margin of context, and the lines found elsewhere are kept. Not for concurrent use.
class DetectionMemory {
 public:
  /// How many pictures, each of another size, are remembered (tens of kilobytes each: a digest per
  /// block, the outermost pixels and the lines).
  static constexpr std::size_t kDefaultPictures = 3;
  /// The canvas pixels of context shown around a changed area (see TextDetector::detectPart). On
  /// corpus windows with one field changed, 16 and 64 left nearly every poll with a line a pixel
  /// off a fresh detection's, 128 fewer (26 of 32), 256 no fewer at twice the cost (22.6% and
  /// 49.6% of a whole detection).
  static constexpr int kDefaultContext = 128;

  explicit DetectionMemory(std::size_t pictures = kDefaultPictures, int context = kDefaultContext);

  /// The lines of `picture`, in no particular order: those TextDetector::detectLines() finds,
  /// unless the last picture of this size it was given differs from it in a small part and not in
  /// its outermost pixels, on a view that showsPartsExactly(). Then they are the lines remembered
  /// away from the change, as they were found in that picture, and those TextDetector::detectPart()
  /// finds around it: the detector weighs its features over all it is shown, so a fresh detection
  /// of the whole picture can put any line a pixel elsewhere. Failures are passed on, and nothing
  /// of the picture is remembered then.
  Result<std::vector<DetectedLine>> detect(TextDetector& detector, const cv::Mat& picture);

  /// How many pictures were detected in part.
  std::size_t partDetections() const { return partDetections_; }

 private:
  struct Picture {
    cv::Size size;
    /// Row by row, kBlockSide-pixel squares (smaller along the right and bottom edges).
    std::vector<PixelKey> blocks;
    /// The outermost pixels, as they are.
    std::vector<std::uint8_t> edges;
    std::vector<DetectedLine> lines;
  };

  /// The lines of `picture`, which differs from `before` only inside `changed` (picture pixels):
  /// nothing when the changed lines reach too far to be found in part.
  Result<std::optional<std::vector<DetectedLine>>> detectAround(TextDetector& detector,
                                                                const cv::Mat& picture,
                                                                const Picture& before,
                                                                const cv::Rect& changed);

  std::size_t capacity_;
  int context_;
  /// The most recently used first.
  std::vector<Picture> pictures_;
  std::size_t partDetections_ = 0;
};

/// The side, in picture pixels, of the blocks a picture's fingerprint is made of.
inline constexpr int kBlockSide = 64;

/// The largest share of a picture's area (and of its canvas, once grown over the lines it touches)
/// that may change for it to be detected in part: beyond it, the changed part with its context is
/// most of the canvas, and showing it costs about what the whole does.
inline constexpr double kMostChangedShare = 0.4;

}  // namespace wintext
