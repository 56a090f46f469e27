#include "platform/ppocr/line_pieces.h"

#include <algorithm>

namespace wintext {
namespace {

/// Where to end a piece that starts at `begin` and may reach `limit`: the middle of the widest
/// ink-free run in the allowance's second half, or `limit`.
int cutBetween(const LineInk& ink, int begin, int limit) {
  int cut = limit, widest = 0;
  for (int x = begin + (limit - begin) / 2; x < limit;) {
    if (ink.hasInk(x)) {
      ++x;
      continue;
    }
    int end = x;
    while (end < limit && !ink.hasInk(end)) ++end;
    if (end - x >= widest) {
      widest = end - x;
      cut = (x + end) / 2;
    }
    x = end;
  }
  return std::max(cut, begin + 1);
}

}  // namespace

std::vector<std::pair<int, int>> linePieces(const LineInk& ink, int maxWidth) {
  std::vector<std::pair<int, int>> pieces;
  const int width = ink.width();
  maxWidth = std::max(1, maxWidth);
  int begin = 0;
  while (width - begin > maxWidth) {
    const int end = cutBetween(ink, begin, begin + maxWidth);
    pieces.emplace_back(begin, end);
    begin = end;
  }
  pieces.emplace_back(begin, width);
  return pieces;
}

}  // namespace wintext
