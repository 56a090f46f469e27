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

/// The usual advance of a wide character on this line: the median distance between the left edges
/// of neighbouring wide characters of one word, at most a little more than the line's height (a
/// CJK character is about as wide as it is high), or the line's height when there are no pairs.
double wideAdvance(const RecognizedLine& line) {
  const double lineHeight = line.box.bottom - line.box.top;
  std::vector<double> steps;
  for (std::size_t i = 1; i < line.symbols.size(); ++i) {
    const LineSymbol& previous = line.symbols[i - 1];
    const LineSymbol& current = line.symbols[i];
    if (previous.wide && current.wide && previous.word == current.word) {
      steps.push_back(current.box.left - previous.box.left);
    }
  }
  if (steps.empty()) return lineHeight;
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  const double median = steps[steps.size() / 2];
  if (!(median > 0)) return lineHeight;
  return std::min(median, 1.25 * lineHeight);
}

/// The engine often starts the first wide character of a line well right of its ink, while the line
/// box starts at the ink itself: a run of wide characters at the start of the line is spread evenly
/// from the line's left edge to the end of the run (its characters are about equally wide).
void spreadLeadingWideRun(const RecognizedLine& line,
                          std::vector<std::pair<double, double>>& extents) {
  const auto& symbols = line.symbols;
  if (symbols.empty() || !symbols[0].wide || !(line.box.left < extents[0].first)) return;
  std::size_t count = 1;
  while (count < symbols.size() && symbols[count].wide && symbols[count].word == symbols[0].word) {
    ++count;
  }
  const double begin = line.box.left;
  const double width = (extents[count - 1].second - begin) / static_cast<double>(count);
  for (std::size_t i = 0; i < count; ++i) {
    extents[i] = {begin + width * static_cast<double>(i),
                  begin + width * static_cast<double>(i + 1)};
  }
}

/// Horizontal extents of the symbols after cleaning, in the same order. Latin boxes are good around
/// their centres, so neighbours meet half-way between centres. For wide characters the engine's
/// left edges are good but the right edge of a word's last character often runs on towards the
/// end of the line, so a wide character ends where the next one starts, or one advance after its
/// own start.
std::vector<std::pair<double, double>> cleanedExtents(const RecognizedLine& line) {
  const auto& symbols = line.symbols;
  const double advance = wideAdvance(line);
  std::vector<std::pair<double, double>> extents(symbols.size());
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const LineSymbol& symbol = symbols[i];
    const bool firstOfWord = i == 0 || symbols[i - 1].word != symbol.word;
    const bool lastOfWord = i + 1 == symbols.size() || symbols[i + 1].word != symbol.word;
    double left = symbol.box.left;
    double right = symbol.box.right;
    if (symbol.wide) {
      if (!firstOfWord && !symbols[i - 1].wide) {
        left = (centre(symbols[i - 1].box) + centre(symbol.box)) / 2;
      }
      right = lastOfWord ? std::min(right, left + advance) : symbols[i + 1].box.left;
    } else {
      if (!firstOfWord) {
        left = symbols[i - 1].wide ? symbol.box.left
                                   : (centre(symbols[i - 1].box) + centre(symbol.box)) / 2;
      }
      if (!lastOfWord) {
        right = symbols[i + 1].wide ? symbols[i + 1].box.left
                                    : (centre(symbol.box) + centre(symbols[i + 1].box)) / 2;
      }
    }
    extents[i] = {left, std::max(left, right)};
  }
  spreadLeadingWideRun(line, extents);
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
