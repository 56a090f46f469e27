#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/ppocr/line_layout.h"
#include "platform/ppocr/line_recognizer.h"
#include "platform/ppocr/ppocr_models.h"
#include "platform/reuse/recent_results.h"
#include "platform/text_recognizer.h"

namespace wintext {

/// The text recogniser on the PP-OCR models (Chinese and English): the lines of the image are found
/// with the detector, each is read at full resolution, and spaces and character boxes are set from
/// the ink. A picture in which the detector finds nothing, such as a lone character or a short
/// badge, is read from the box around its ink.
///
/// The models are loaded at the first recognition, or from prepare() on, and kept; a failed load
/// is tried again at the next. Both levels read the same way, and the language list is not
/// consulted: the models read Chinese and English together. Not for concurrent use.
///
/// What a line reads as depends on the line picture's pixels alone, so the recogniser remembers
/// the lines it read recently by their exact pixels: in a window polled while one clock ticks, the
/// detector still runs over the whole picture, but only the lines that changed are read again.
class PpocrRecognizer : public TextRecognizer {
 public:
  /// How many recently read lines are remembered, and in how many bytes.
  using LineMemory = ReuseLimits;
  /// A few whole windows' worth of lines.
  static constexpr LineMemory kDefaultLineMemory{2048, std::size_t(8) << 20};
  /// Every line read afresh.
  static constexpr LineMemory kNoLineMemory{0, 0};

  /// `folder` holds the models (see ModelFiles).
  explicit PpocrRecognizer(std::string folder, LineMemory lineMemory = kDefaultLineMemory);

  Result<ObservationList> recognize(const Image& image, bool fast,
                                    const std::vector<std::string>& languages) override;
  void prepare() override { models_.loadInBackground(); }

  /// The lines the recognition model has read so far; lines remembered are not counted.
  std::size_t linesRecognized() const { return linesRecognized_; }

 private:
  /// The line at `box` of the picture, read or remembered.
  Result<LaidOutLine> readLine(const cv::Mat& bgr, const cv::Mat& grey, const cv::Rect& box);

  PpocrModels models_;
  /// Laid out in the line picture's own pixels, so that a line is reused wherever it sits.
  RecentResults<LaidOutLine> recentLines_;
  std::size_t linesRecognized_ = 0;
};

}  // namespace wintext
