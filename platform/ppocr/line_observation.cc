/*
 * Serves a laid-out line as both the observation and its one candidate, from a single object. The
 * constructor shifts the character boxes from line-picture to image pixels once, and the box
 * queries scale the results to fractions of the image.
 */
#include "platform/ppocr/line_observation.h"

namespace wintext {
namespace {

NormalizedRect normalized(const cv::Rect& box, const cv::Size& image) {
  const double width = image.width, height = image.height;
  return {box.x / width, (height - box.br().y) / height, box.width / width, box.height / height};
}

class LineObservation : public TextObservation,
                        public RecognizedText,
                        public std::enable_shared_from_this<LineObservation> {
 public:
  LineObservation(LaidOutLine line, const cv::Rect& lineBox, const cv::Size& imageSize)
      : line_(std::move(line)), imageSize_(imageSize) {
    cv::Rect inkBox;
    for (PlacedGlyph& glyph : line_.glyphs) {
      glyph.box += lineBox.tl();
      inkBox = inkBox.empty() ? glyph.box : (inkBox | glyph.box);
    }
    box_ = inkBox.empty() ? lineBox : inkBox;
  }

  NormalizedRect boundingBox() const override { return normalized(box_, imageSize_); }

  std::vector<std::shared_ptr<const RecognizedText>> topCandidates(int count) const override {
    if (count < 1) return {};
    // Needs a shared_ptr already owning this object, which makeLineObservation provides.
    return {shared_from_this()};
  }

  const std::string& string() const override { return line_.text; }
  float confidence() const override { return line_.confidence; }

  Result<std::optional<NormalizedRect>> boundingBox(ByteRange range) const override {
    cv::Rect united;
    for (const PlacedGlyph& glyph : line_.glyphs) {
      // Partial overlap takes the whole character: bytes [5, 6) select one at [4, 7).
      if (glyph.end <= range.begin || glyph.begin >= range.end) continue;
      united = united.empty() ? glyph.box : (united | glyph.box);
    }
    // A range over just a space meets no glyph, which is an empty result and not an error.
    if (united.empty()) return std::optional<NormalizedRect>();
    return std::optional<NormalizedRect>(normalized(united, imageSize_));
  }

 private:
  LaidOutLine line_;
  cv::Size imageSize_;
  cv::Rect box_;
};

}  // namespace

std::shared_ptr<const TextObservation> makeLineObservation(LaidOutLine line,
                                                           const cv::Rect& lineBox,
                                                           const cv::Size& imageSize) {
  return std::make_shared<LineObservation>(std::move(line), lineBox, imageSize);
}

}  // namespace wintext
