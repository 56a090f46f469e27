#include "platform/tesseract/recognizer_input.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace wintext {
namespace {

/// Grey levels closer than this hold no readable text.
constexpr int kBlankRange = 32;
/// Share of a row or column that a line at a cut-out's edge covers.
constexpr int kLineCoverPercent = 85;
/// A second background lies at least this far from the first...
constexpr int kSecondBackgroundDistance = 24;
/// ...and covers at least this share of the image.
constexpr int kSecondBackgroundPercent = 4;
/// Room around the text: the engine finds lines that touch the border less reliably.
constexpr int kMargin = 8;

std::uint8_t luminance(const std::uint8_t* rgba) {
  return static_cast<std::uint8_t>((299 * rgba[0] + 587 * rgba[1] + 114 * rgba[2] + 500) / 1000);
}

/// The most common grey level, counting each level with its two neighbours on either side so that
/// slight noise does not split the background.
int backgroundLevel(const std::array<std::uint64_t, 256>& histogram) {
  int best = 0;
  std::uint64_t bestCount = 0;
  for (int level = 0; level < 256; ++level) {
    std::uint64_t count = 0;
    for (int near = std::max(0, level - 2); near <= std::min(255, level + 2); ++near) {
      count += histogram[near];
    }
    if (count > bestCount) {
      bestCount = count;
      best = level;
    }
  }
  // The commonest level of the winning neighbourhood itself.
  int commonest = best;
  for (int near = std::max(0, best - 2); near <= std::min(255, best + 2); ++near) {
    if (histogram[near] > histogram[commonest]) commonest = near;
  }
  return commonest;
}

/// Clears (sets to white) the rows or columns near the edges of an ink map that are inked almost
/// end to end: grid lines and frames that a region caught at its edge, which the engine would
/// read as "|" or "—".
void clearEdgeLines(std::vector<std::uint8_t>& levels, int width, int height) {
  // Faint lines count: a grid line is often barely lighter than the background.
  auto inked = [&](int x, int y) { return levels[std::size_t(y) * width + x] < 224; };
  // Lines sit within a few pixels of the edge; text almost never covers a whole column or row
  // there.
  const int band = std::max(4, std::min(width, height) / 4);
  std::vector<int> columns;
  for (int x = 0; x < width; ++x) {
    if (x >= band && x < width - band) continue;
    int count = 0;
    for (int y = 0; y < height; ++y) count += inked(x, y);
    if (count * 100 >= height * kLineCoverPercent) columns.push_back(x);
  }
  std::vector<int> rows;
  for (int y = 0; y < height; ++y) {
    if (y >= band && y < height - band) continue;
    int count = 0;
    for (int x = 0; x < width; ++x) count += inked(x, y);
    if (count * 100 >= width * kLineCoverPercent) rows.push_back(y);
  }
  for (int x : columns) {
    for (int y = 0; y < height; ++y) levels[std::size_t(y) * width + x] = 255;
  }
  for (int y : rows) std::fill_n(levels.begin() + std::size_t(y) * width, width, 255);
}

}  // namespace

namespace {

/// The most common level at least kSecondBackgroundDistance away from `background`, when it covers
/// enough of the image to be a filled shape (a badge, a button) rather than the cores of text.
std::optional<int> secondBackgroundLevel(const std::array<std::uint64_t, 256>& histogram,
                                         int background, std::uint64_t total) {
  std::array<std::uint64_t, 256> far{};
  for (int level = 0; level < 256; ++level) {
    if (std::abs(level - background) >= kSecondBackgroundDistance) far[level] = histogram[level];
  }
  const int level = backgroundLevel(far);
  std::uint64_t count = 0;
  for (int near = std::max(0, level - 2); near <= std::min(255, level + 2); ++near) {
    count += far[near];
  }
  if (count * 100 < total * kSecondBackgroundPercent) return std::nullopt;
  return level;
}

/// Darkness from the distance to the nearest background level, stretched to the full range.
PixPtr inkImage(const std::vector<std::uint8_t>& grey, int width, int height,
                const std::vector<int>& backgrounds) {
  std::array<int, 256> distance{};
  int farthest = 0;
  for (int level = 0; level < 256; ++level) {
    distance[level] = 255;
    for (int background : backgrounds) {
      distance[level] = std::min(distance[level], std::abs(level - background));
    }
  }
  for (std::uint8_t level : grey) farthest = std::max(farthest, distance[level]);
  if (farthest < kBlankRange) return nullptr;
  std::vector<std::uint8_t> ink(grey.size());
  for (std::size_t i = 0; i < grey.size(); ++i) {
    ink[i] = static_cast<std::uint8_t>(255 - distance[grey[i]] * 255 / farthest);
  }
  clearEdgeLines(ink, width, height);

  PixPtr pix(pixCreate(width + 2 * kMargin, height + 2 * kMargin, 8));
  if (!pix) return nullptr;
  pixSetAllArbitrary(pix.get(), 255);
  const int wordsPerLine = pixGetWpl(pix.get());
  l_uint32* data = pixGetData(pix.get());
  for (int y = 0; y < height; ++y) {
    l_uint32* line = data + static_cast<std::size_t>(y + kMargin) * wordsPerLine;
    const std::uint8_t* source = ink.data() + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) SET_DATA_BYTE(line, x + kMargin, source[x]);
  }
  return pix;
}

}  // namespace

RecognizerInput prepareRecognizerInput(const Image& image) {
  silenceLeptonica();
  RecognizerInput input;
  input.margin = kMargin;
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

  // Ink is whatever differs from the background, darker or lighter: mapping the distance from
  // the background level to darkness gives dark text on white for either polarity.
  const int background = backgroundLevel(histogram);
  PixPtr plain = inkImage(grey, width, height, {background});
  if (!plain) {
    input.blank = true;
    return input;
  }
  input.variants.push_back(std::move(plain));
  // Text on a filled shape of another level (a coloured badge) is lost in the first reading, where
  // the shape itself is ink; the second treats both levels as background.
  if (std::optional<int> second = secondBackgroundLevel(histogram, background, grey.size())) {
    if (PixPtr both = inkImage(grey, width, height, {background, *second})) {
      input.variants.push_back(std::move(both));
    }
  }
  return input;
}

}  // namespace wintext
