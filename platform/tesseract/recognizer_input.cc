#include "platform/tesseract/recognizer_input.h"

#include <array>
#include <cstdint>

namespace wintext {
namespace {

/// Grey levels closer than this hold no readable text.
constexpr int kBlankRange = 32;
/// Room around the text: the engine finds lines that touch the border less reliably.
constexpr int kMargin = 8;

std::uint8_t luminance(const std::uint8_t* rgba) {
  return static_cast<std::uint8_t>((299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2] + 500) / 1000);
}

/// Otsu's threshold of a grey histogram: the level that best splits it into two classes.
int otsuThreshold(const std::array<std::uint64_t, 256>& histogram, std::uint64_t total) {
  double sumAll = 0;
  for (int level = 0; level < 256; ++level) sumAll += static_cast<double>(level) * histogram[level];
  double sumBelow = 0;
  std::uint64_t countBelow = 0;
  double bestSpread = -1;
  int best = 128;
  for (int level = 0; level < 256; ++level) {
    countBelow += histogram[level];
    if (countBelow == 0) continue;
    const std::uint64_t countAbove = total - countBelow;
    if (countAbove == 0) break;
    sumBelow += static_cast<double>(level) * histogram[level];
    const double meanBelow = sumBelow / countBelow;
    const double meanAbove = (sumAll - sumBelow) / countAbove;
    const double spread = static_cast<double>(countBelow) * countAbove * (meanBelow - meanAbove) *
                          (meanBelow - meanAbove);
    if (spread > bestSpread) {
      bestSpread = spread;
      best = level;
    }
  }
  return best;
}

}  // namespace

RecognizerInput prepareRecognizerInput(const Image& image) {
  silenceLeptonica();
  RecognizerInput input;
  const int width = image.width();
  const int height = image.height();
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height);
  std::array<std::uint64_t, 256> histogram{};
  const std::uint8_t* pixel = image.rgba().data();
  for (std::uint8_t& level : grey) {
    level = luminance(pixel);
    ++histogram[level];
    pixel += 4;
  }
  int darkest = 0;
  while (histogram[darkest] == 0) ++darkest;
  int lightest = 255;
  while (histogram[lightest] == 0) --lightest;
  if (lightest - darkest < kBlankRange) {
    input.blank = true;
    return input;
  }

  // Text covers less of a cut-out than its background: the larger side of the split is the
  // background. Judging all pixels rather than the border keeps a grid line or a frame at the edge
  // from deciding the polarity.
  const std::uint64_t total = grey.size();
  const int threshold = otsuThreshold(histogram, total);
  std::uint64_t dark = 0;
  for (int level = 0; level <= threshold; ++level) dark += histogram[level];
  input.inverted = dark * 2 > total;

  // The background level after inversion: the most common level on the background's side.
  int background = input.inverted ? 0 : 255;
  std::uint64_t backgroundCount = 0;
  for (int level = 0; level < 256; ++level) {
    const bool backgroundSide = input.inverted ? level <= threshold : level > threshold;
    if (backgroundSide && histogram[level] > backgroundCount) {
      backgroundCount = histogram[level];
      background = level;
    }
  }
  if (input.inverted) background = 255 - background;

  PixPtr pix(pixCreate(width + 2 * kMargin, height + 2 * kMargin, 8));
  if (!pix) return input;
  pixSetAllArbitrary(pix.get(), static_cast<l_uint32>(background));
  const int wordsPerLine = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  for (int y = 0; y < height; ++y) {
    l_uint32* line = data + static_cast<std::size_t>(y + kMargin) * wordsPerLine;
    const std::uint8_t* source = grey.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t level = input.inverted ? 255 - source[x] : source[x];
      SET_DATA_BYTE(line, x + kMargin, level);
    }
  }
  input.pix = std::move(pix);
  input.margin = kMargin;
  return input;
}

}  // namespace wintext
