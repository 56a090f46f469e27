#include "platform/tesseract/line_observation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace wintext {
namespace {

double centre(const PixelBox& box) {
  return (box.left + box.right) / 2;
}

/// The usual advance of a wide character on this line: the median distance between the centres of
/// neighbouring wide characters of one word, or the line's height when there are none.
double wideAdvance(const RecognizedLine& line) {
  std::vector<double> steps;
  for (std::size_t i = 1; i < line.symbols.size(); ++i) {
    const LineSymbol& previous = line.symbols[i - 1];
    const LineSymbol& current = line.symbols[i];
    if (previous.wide && current.wide && previous.word == current.word) {
      steps.push_back(centre(current.box) - centre(previous.box));
    }
  }
  const double lineHeight = line.box.bottom - line.box.top;
  if (steps.empty()) return lineHeight;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  const double median = steps[steps.size() / 2];
  return median > 0 ? median : lineHeight;
}

/// Horizontal extents of the symbols after cleaning, in the same order.
std::vector<std::pair<double, double>> cleanedExtents(const RecognizedLine& line) {
  const auto& symbols = line.symbols;
  const double advance = wideAdvance(line);
  std::vector<std::pair<double, double>> extents(symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const LineSymbol& symbol = symbols[i];
    const bool firstOfWord = i == 0 || symbols[i - 1].word != symbol.word;
    const bool lastOfWord = i + 1 == symbols.size() || symbols[i + 1].word != symbol.word;
    double left =
        firstOfWord ? symbol.box.left : (centre(symbols[i - 1].box) + centre(symbol.box)) / 2;
    double right =
        lastOfWord ? symbol.box.right : (centre(symbol.box) + centre(symbols[i + 1].box)) / 2;
    if (symbol.wide && firstOfWord) left = std::max(left, centre(symbol.box) - 0.55 * advance);
    if (symbol.wide && lastOfWord) right = std::min(right, centre(symbol.box) + 0.55 * advance);
    extents[i] = {left, std::max(left, right)};
  }
  return extents;
}

class TesseractText : public RecognizedText {
 public:
  TesseractText(RecognizedLine line, int imageWidth, int imageHeight)
      : line_(std::move(line)), width_(imageWidth), height_(imageHeight) {
    extents_ = cleanedExtents(line_);
  }

  const std::string& string() const override { return line_.text; }
  float confidence() const override { return line_.confidence; }

  Result<std::optional<NormalizedRect>> boundingBox(ByteRange range) const override {
    std::optional<std::pair<double, double>> united;
    for (std::size_t i = 0; i < line_.symbols.size(); ++i) {
      const LineSymbol& symbol = line_.symbols[i];
      if (symbol.end <= range.begin || symbol.begin >= range.end) continue;
      if (!united) {
        united = extents_[i];
        continue;
      }
      united->first = std::min(united->first, extents_[i].first);
      united->second = std::max(united->second, extents_[i].second);
    }
    if (!united) return std::optional<NormalizedRect>();
    return std::optional<NormalizedRect>(
        normalized({united->first, line_.box.top, united->second, line_.box.bottom}));
  }

  NormalizedRect normalized(const PixelBox& box) const {
    return {box.left / width_, (height_ - box.bottom) / height_, (box.right - box.left) / width_,
            (box.bottom - box.top) / height_};
  }

  const PixelBox& lineBox() const { return line_.box; }

 private:
  RecognizedLine line_;
  double width_;
  double height_;
  std::vector<std::pair<double, double>> extents_;
};

class TesseractObservation : public TextObservation {
 public:
  explicit TesseractObservation(std::shared_ptr<const TesseractText> text)
      : text_(std::move(text)) {}

  NormalizedRect boundingBox() const override { return text_->normalized(text_->lineBox()); }
  std::vector<std::shared_ptr<const RecognizedText>> topCandidates(int count) const override {
    if (count < 1) return {};
    return {text_};
  }

 private:
  std::shared_ptr<const TesseractText> text_;
};

}  // namespace

std::shared_ptr<const TextObservation> makeLineObservation(RecognizedLine line, int imageWidth,
                                                           int imageHeight) {
  return std::make_shared<TesseractObservation>(
      std::make_shared<TesseractText>(std::move(line), imageWidth, imageHeight));
}

}  // namespace wintext
