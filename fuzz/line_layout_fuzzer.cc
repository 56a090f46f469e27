// The PP-OCR post-processing after the nets: a probability matrix of any shape and values
// decoded by the prefix search with its near misses, its characters given text, signs named on the
// ink it left unread, snapped to ink of any shape (given by column or drawn as pixels, whose
// strength tells joined dots), spaced and settled by their words and ink, and
// doubtful spaces and narrow letters settled by made-up second readings. The decoded characters
// must lie on the steps in order; every character's box must lie inside the line picture, every
// byte range inside the text, in order and on the glyph's own text.

#include <fuzzer/FuzzedDataProvider.h>
#include <opencv2/core.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ppocr/ctc_decoding.h"
#include "platform/ppocr/line_layout.h"
#include "platform/ppocr/second_reading.h"

namespace {

/// Characters of every kind the spacing, bracket and lookalike rules tell apart.
const std::vector<std::string> kCharacters = {
    "a", "g", "T", "l", "L",  "I",  "O",  "o",  "0",  "1",  "7",  ".",  ":", "-", "+",
    "%", "(", ")", "&", "东", "京", "（", "）", "，", "Ｂ", "－", "８", "é", "?", "f"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const wintext::CharacterSet characters(kCharacters);
  const int classes = characters.classCount();
  const int steps = input.ConsumeIntegralInRange<int>(0, 80);
  const int width = input.ConsumeIntegralInRange<int>(1, 400);
  const int height = input.ConsumeIntegralInRange<int>(1, 64);
  const double stepWidth = input.ConsumeFloatingPointInRange<double>(0.0, 16.0);

  // Each step's probabilities, as the recognition model's softmax gives them: 0 to 1, summing to 1
  // (a step of all zeros stays, as an extreme the decoder must take too).
  std::vector<float> probabilities(static_cast<std::size_t>(steps) * classes);
  for (int step = 0; step < steps; ++step) {
    float* row = probabilities.data() + static_cast<std::size_t>(step) * classes;
    float sum = 0;
    for (int c = 0; c < classes; ++c) {
      row[c] = input.ConsumeFloatingPointInRange<float>(0.0F, 1.0F);
      sum += row[c];
    }
    if (sum > 0) {
      for (int c = 0; c < classes; ++c) row[c] /= sum;
    }
  }
  std::vector<int> top(width, -1), bottom(width, -1);
  // Ink given column by column, or drawn as pixels (each column's run with one row of any level)
  // and measured as a line picture is, which also gives the pixels' strength.
  const bool drawn = input.ConsumeBool();
  cv::Mat grey(height, width, CV_8UC1, cv::Scalar(0));
  for (int x = 0; x < width && input.remaining_bytes() > 0; ++x) {
    if (!input.ConsumeBool()) continue;
    top[x] = input.ConsumeIntegralInRange<int>(0, height - 1);
    bottom[x] = input.ConsumeIntegralInRange<int>(top[x] + 1, height);
    if (!drawn) continue;
    for (int y = top[x]; y < bottom[x]; ++y) grey.at<std::uint8_t>(y, x) = 255;
    const int row = input.ConsumeIntegralInRange<int>(top[x], bottom[x] - 1);
    grey.at<std::uint8_t>(row, x) = input.ConsumeIntegral<std::uint8_t>();
  }

  const float nearMiss = input.ConsumeFloatingPointInRange<float>(0.0F, 1.0F);
  const wintext::LineReading reading{
      wintext::decodePrefixSearch(probabilities.data(), steps, classes), stepWidth,
      wintext::decodeNearMisses(probabilities.data(), steps, classes, nearMiss)};
  // The search's characters lie on the steps in order, each a class other than the blank.
  int previousLast = -1;
  for (const wintext::DecodedCharacter& character : reading.characters) {
    if (character.classIndex <= 0 || character.classIndex >= classes ||
        character.firstStep <= previousLast || character.lastStep < character.firstStep ||
        character.lastStep >= steps) {
      std::abort();
    }
    previousLast = character.lastStep;
  }
  const wintext::LineInk ink = drawn ? wintext::LineInk(grey, cv::Rect(0, 0, width, height))
                                     : wintext::LineInk(top, bottom);
  // A second reader that names every unread run a pound sign, or reads it as several characters.
  const bool severalNamed = input.ConsumeBool();
  const wintext::UnreadInkNamer nameUnreadInk = [&](const std::vector<wintext::InkSpan>& runs) {
    std::vector<wintext::NamedInk> named;
    for (const wintext::InkSpan& run : runs) {
      named.push_back({run, "\u00A3", 0.9F});
      if (severalNamed) named.push_back({run, "\u20AC", 0.5F});
    }
    return named;
  };
  wintext::LaidOutLine line = wintext::layOutLine(reading, characters, ink, height, nameUnreadInk);

  // A second reading of each doubtful space: characters of any count, spaced anywhere.
  for (auto glyph = line.doubtfulSpaces.rbegin(); glyph != line.doubtfulSpaces.rend(); ++glyph) {
    if (*glyph == 0 || *glyph >= line.glyphs.size()) std::abort();
    const wintext::GlyphRun words = wintext::wordsAround(line, *glyph);
    std::vector<wintext::OtherReading> others;
    for (std::size_t k = words.first; k < words.end; ++k) {
      const wintext::PlacedGlyph& placed = line.glyphs[k];
      others.push_back({input.ConsumeBool() ? line.text.substr(placed.begin, placed.end - placed.begin)
                                            : std::string("l"),
                        0, 1, input.ConsumeFloatingPointInRange<float>(0, 1), input.ConsumeBool()});
    }
    if (input.ConsumeBool() && !others.empty()) others.pop_back();
    line = wintext::withSecondReadingsSpace(std::move(line), *glyph, words, others, 0.5F);
  }

  // A second reading of each word with narrow letters: letters of any count and columns.
  const std::vector<wintext::GlyphRun> words = wintext::wordsWithNarrowPairs(line);
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    std::vector<wintext::OtherReading> others;
    const std::string letters = input.ConsumeRandomLengthString(12);
    for (char letter : letters) {
      const double left = input.ConsumeFloatingPointInRange<double>(-20, width + 20);
      others.push_back({std::string(1, "lifFtrjaoI1.é"[static_cast<unsigned char>(letter) % 13]),
                        left, left + input.ConsumeFloatingPointInRange<double>(-5, 20),
                        input.ConsumeFloatingPointInRange<float>(0, 1)});
    }
    line = wintext::withSecondReadingsCount(std::move(line), *word, others, 0.5F);
  }

  if (!(line.confidence >= 0 && line.confidence <= 1) && !line.glyphs.empty()) std::abort();
  std::size_t previousEnd = 0;
  for (const wintext::PlacedGlyph& glyph : line.glyphs) {
    if (glyph.begin < previousEnd || glyph.end <= glyph.begin || glyph.end > line.text.size()) {
      std::abort();
    }
    previousEnd = glyph.end;
    const cv::Rect& box = glyph.box;
    if (box.width < 1 || box.height < 1 || box.x < 0 || box.y < 0 || box.br().x > width ||
        box.br().y > height) {
      std::abort();
    }
  }
  return 0;
}
