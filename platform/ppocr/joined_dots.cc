#include "platform/ppocr/joined_dots.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>

namespace wintext {
namespace {

/// Below this many rows a stem is too short to show a dot apart from anti-aliasing: an "i" at 10 px
/// takes 8 rows, its dot one of them.
constexpr int kFewestStemRows = 8;
/// A stem column reaches the glyph's top and bottom, give or take a row of anti-aliasing.
constexpr int kEdgeSlack = 1;
/// A stem is no wider than this share of its height; a wider run is a letter's body or a capital
/// "I" with its serifs, and is left alone.
constexpr double kStemWidthShare = 0.35;
/// A stem's core columns hold at least this share of the ink of its strongest column: the one or
/// two columns of a stroke at 10 to 20 px, three or four once enlarged, and not the anti-aliased
/// columns beside them.
constexpr double kCoreShare = 0.7;
/// The dot stands in the top part of the stem: an "i"'s gap lies just above the x-height, a
/// quarter to a third of the way down in the fonts installed here.
constexpr double kDotPartShare = 0.45;
/// Every row of a stem's core column, in the stem's lower half, holds at least this share of the
/// column's median ink: a stroke's rows agree within a few percent, a column through a slanted
/// stroke's edge swings by half.
constexpr double kSteadyShare = 0.85;
/// Upright, a stem's centre stays put from row to row; an italic's moves a fifth of a pixel per row
/// (12 degrees). Measured over the stem and this many columns on each side of it: of 11,800 "l"s
/// and "I"s drawn in the fonts installed here at 10 to 22 px, once and enlarged twice, the rule
/// below took 237 for "i"s without this measure (nearly all italic), 102 with one column on each
/// side and 24 (21 of them italic) with two.
constexpr int kLeanReach = 2;
constexpr double kLeanPerRow = 0.07;
/// Where the gap was, a row holds at most this share of the ink of the rows around it. Measured
/// on "i"s whose dot joins the stem in the tuning fonts: 0.31 to 0.65 mostly, 0.83 at most (Nimbus
/// Sans Narrow Bold at 14 px), 0.91 once enlarged twice; an upright "l"'s rows hold the same ink.
constexpr double kGapShare = 0.94;

bool readsAsStem(const Glyph& glyph) {
  return glyph.text == "l" || glyph.text == "I";
}

/// A glyph's stem: its columns [left, right) and rows [top, bottom) in the line picture.
struct StemColumns {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

/// The columns of `span` whose ink runs unbroken from the span's top to its bottom, with the rows
/// they span; nothing where there are none, or two runs of them.
std::optional<StemColumns> stemColumnsOf(const InkSpan& span, const LineInk& ink) {
  const std::optional<std::pair<int, int>> rows = ink.rows(span.left, span.right);
  if (!rows) return std::nullopt;
  const int top = rows->first, bottom = rows->second;
  auto reachesBothEnds = [&](int x) {
    if (!ink.hasInk(x)) return false;
    const auto [columnTop, columnBottom] = ink.columnRows(x);
    // Unbroken: a serif's column reaches both ends too, with nothing between.
    return columnTop <= top + kEdgeSlack && columnBottom >= bottom - kEdgeSlack &&
           ink.inkPixels(x) == columnBottom - columnTop;
  };
  std::optional<StemColumns> stem;
  for (int x = span.left; x < span.right;) {
    if (!reachesBothEnds(x)) {
      ++x;
      continue;
    }
    // Two stems in one span: the recogniser's steps lie between two narrow letters ("lli"), and
    // which stem is the glyph's own cannot be told.
    if (stem) return std::nullopt;
    const int left = x;
    while (x < span.right && reachesBothEnds(x)) ++x;
    stem = StemColumns{left, x, top, bottom};
  }
  return stem;
}

int medianOf(std::vector<int> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

/// Whether column x of the stem holds at least kSteadyShare of its median ink in every row of the
/// stem's lower half, its last (anti-aliased) row aside.
bool holdsSteadyInk(int x, const StemColumns& stem, const LineInk& ink) {
  std::vector<int> lower;
  for (int y = stem.top + (stem.bottom - stem.top) / 2; y < stem.bottom - 1; ++y) {
    lower.push_back(ink.strength(x, y));
  }
  const int median = medianOf(lower);
  return median > 0 && *std::min_element(lower.begin(), lower.end()) >= kSteadyShare * median;
}

/// Whether the ink around the stem moves sideways down its lower half, as an italic's does: its
/// centre, weighed over the stem's columns and two on each side within the glyph's span (the
/// letters beside it stand in their own), drifts by more than kLeanPerRow per row. An italic
/// "l"'s top serif or slant leaves a lighter row under it as a dot does.
bool leansAcrossItsRows(const StemColumns& stem, const InkSpan& span, const LineInk& ink) {
  const int left = std::max(stem.left - kLeanReach, span.left);
  const int right = std::min(stem.right + kLeanReach, span.right);
  const int height = stem.bottom - stem.top;
  double leftmost = right, rightmost = left;
  int rows = 0;
  for (int y = stem.top + height / 2; y < stem.bottom - 1; ++y) {
    double weight = 0, moment = 0;
    for (int x = left; x < right; ++x) {
      weight += ink.strength(x, y);
      moment += static_cast<double>(x) * ink.strength(x, y);
    }
    if (weight <= 0) return true;
    leftmost = std::min(leftmost, moment / weight);
    rightmost = std::max(rightmost, moment / weight);
    ++rows;
  }
  return rows > 0 && rightmost - leftmost > kLeanPerRow * rows;
}

/// Whether the stem shows a lighter row near its top between heavier ink above and below.
bool showsJoinedDot(const StemColumns& stem, const InkSpan& span, const LineInk& ink) {
  const int height = stem.bottom - stem.top;
  if (height < kFewestStemRows) return false;
  if (stem.right - stem.left > kStemWidthShare * height) return false;
  // Its core: the columns that hold nearly as much ink as the strongest. A touching neighbour's
  // edge, or the stem's own anti-aliased edge, may hold ink in every row but changes from row to
  // row with the neighbour's shape.
  std::vector<int> columnInk(stem.right - stem.left, 0);
  for (int x = stem.left; x < stem.right; ++x) {
    for (int y = stem.top; y < stem.bottom; ++y) columnInk[x - stem.left] += ink.strength(x, y);
  }
  const int strongest = *std::max_element(columnInk.begin(), columnInk.end());
  std::vector<int> rowInk(height, 0);
  for (int x = stem.left; x < stem.right; ++x) {
    if (columnInk[x - stem.left] < kCoreShare * strongest) continue;
    // A stroke holds steady ink down its length; a column crossing a slanted or curved stroke
    // does not, and its rows say nothing of a dot.
    if (!holdsSteadyInk(x, stem, ink)) return false;
    for (int y = 0; y < height; ++y) rowInk[y] += ink.strength(x, stem.top + y);
  }
  if (leansAcrossItsRows(stem, span, ink)) return false;
  // The stem's own weight: the median of its lower half, its last (anti-aliased) row aside.
  std::vector<int> lower(rowInk.begin() + height / 2, rowInk.end() - 1);
  const int stemInk = medianOf(lower);
  if (stemInk <= 0) return false;
  const int lastGapRow = static_cast<int>(kDotPartShare * height);
  int heaviestAbove = rowInk[0];
  for (int y = 1; y <= lastGapRow; ++y) {
    const double gap = rowInk[y];
    if (gap <= kGapShare * heaviestAbove && gap <= kGapShare * stemInk) return true;
    heaviestAbove = std::max(heaviestAbove, rowInk[y]);
  }
  return false;
}

}  // namespace

std::vector<Glyph> withJoinedDotsAsI(std::vector<Glyph> glyphs, const std::vector<InkSpan>& spans,
                                     const LineInk& ink) {
  assert(spans.size() == glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!readsAsStem(glyphs[i])) continue;
    const std::optional<StemColumns> stem = stemColumnsOf(spans[i], ink);
    if (stem && showsJoinedDot(*stem, spans[i], ink)) glyphs[i].text = "i";
  }
  return glyphs;
}

}  // namespace wintext
