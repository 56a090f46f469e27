#include "platform/ppocr/ink_snapping.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace wintext {
namespace {

/// The run of ink-free columns in (from, to) whose middle is nearest `middle`, within the picture;
/// nothing when every column there holds ink.
std::optional<std::pair<int, int>> gapNear(const LineInk& ink, int from, int to, double middle) {
  to = std::min(to, ink.width());
  std::optional<std::pair<int, int>> best;
  double bestDistance = 0;
  for (int x = from + 1; x < to;) {
    if (ink.hasInk(x)) {
      ++x;
      continue;
    }
    int end = x;
    while (end < to && !ink.hasInk(end)) ++end;
    const double distance = std::fabs((x + end) / 2.0 - middle);
    if (!best || distance < bestDistance) {
      best = std::pair{x, end};
      bestDistance = distance;
    }
    x = end;
  }
  return best;
}

/// The columns each glyph's ink may lie in: from the gap before it to the gap after it.
std::vector<InkSpan> windowsOf(const std::vector<Glyph>& glyphs, const LineInk& ink, double reach) {
  std::vector<InkSpan> windows(glyphs.size());
  windows.front().left = std::max(0, static_cast<int>(std::floor(glyphs.front().centre() - reach)));
  windows.back().right =
      std::min(ink.width(), static_cast<int>(std::ceil(glyphs.back().centre() + reach)));
  for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
    const double middle = (glyphs[i].centre() + glyphs[i + 1].centre()) / 2;
    const int from = static_cast<int>(std::floor(glyphs[i].centre()));
    const int to = static_cast<int>(std::ceil(glyphs[i + 1].centre()));
    if (std::optional<std::pair<int, int>> gap = gapNear(ink, from, to, middle)) {
      windows[i].right = gap->first;
      windows[i + 1].left = gap->second;
    } else {
      windows[i].right = windows[i + 1].left = static_cast<int>(std::lround(middle));
    }
  }
  // The recogniser's last steps may lie past the picture (its input is padded): the windows keep
  // inside it, however far they reach.
  for (InkSpan& window : windows) {
    window.left = std::clamp(window.left, 0, ink.width());
    window.right = std::clamp(window.right, window.left, ink.width());
  }
  return windows;
}

/// The ink inside `window`, or where the recogniser put the glyph when the window holds none.
InkSpan fitToInk(const Glyph& glyph, const InkSpan& window, const LineInk& ink) {
  int left = window.left;
  int right = window.right;
  while (left < right && !ink.hasInk(left)) ++left;
  while (right > left && !ink.hasInk(right - 1)) --right;
  if (left < right) return {left, right};
  const int lastColumn = std::max(0, ink.width() - 1);
  const int anchoredLeft =
      std::min(lastColumn, std::clamp(static_cast<int>(std::floor(glyph.stepLeft)), window.left,
                                      std::max(window.left, window.right - 1)));
  const int anchoredRight = std::max(
      anchoredLeft + 1, std::min(static_cast<int>(std::ceil(glyph.stepRight)), window.right));
  return {anchoredLeft, anchoredRight};
}

}  // namespace

std::vector<InkSpan> snapToInk(const std::vector<Glyph>& glyphs, const LineInk& ink, double reach) {
  if (glyphs.empty()) return {};
  const std::vector<InkSpan> windows = windowsOf(glyphs, ink, reach);
  std::vector<InkSpan> spans;
  spans.reserve(glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    spans.push_back(fitToInk(glyphs[i], windows[i], ink));
  }
  return spans;
}

std::vector<double> gapsInEms(const std::vector<InkSpan>& spans, double em) {
  std::vector<double> gaps(spans.size(), 0);
  for (std::size_t i = 1; i < spans.size(); ++i) {
    gaps[i] = std::max(0, spans[i].left - spans[i - 1].right) / std::max(1.0, em);
  }
  return gaps;
}

}  // namespace wintext
