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
/// Every row of the stem's lower half holds at least this share of the column's median ink, in each
/// of its columns: a stroke's rows agree within a few percent, a column through a slanted stroke's
/// edge swings by half.
constexpr double kSteadyShare = 0.85;
/// A stem's strongest column holds at least this share of the strongest ink in the glyph's span:
/// a stroke's middle is as strong as any other stroke of the line's text (the colour is the same),
/// and a column where two letters blend holds two thirds to three quarters of it.
constexpr double kOwnStrokeShare = 0.9;
/// Upright, a stem's centre stays put from row to row; an italic's moves a fifth of a pixel per row
/// (12 degrees). Measured over the stem and this many columns on each side of it: of 11,800 "l"s
/// and "I"s drawn in the fonts installed here at 10 to 22 px, once and enlarged twice, the rule
/// below took 188 for "i"s without this measure (all italic or oblique), 73 with one column on
/// each side and 20 (all italic or oblique) with two.
constexpr int kLeanReach = 2;
constexpr double kLeanPerRow = 0.07;
/// Where the gap was, each column of the stroke holds at most this share of its ink above the gap
/// and below it. Measured on "i"s whose dot joins the stem in the tuning fonts: 0.31 to 0.76
/// mostly, 0.83 at most (Nimbus Sans Narrow Bold at 14 px), 0.92 once enlarged twice; an upright
/// "l"'s rows hold the same ink.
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

  int height() const { return bottom - top; }
  /// Its lower half, the stroke's own below any dot, without its last (anti-aliased) row:
  /// [lowerTop(), lowerBottom()).
  int lowerTop() const { return top + height() / 2; }
  int lowerBottom() const { return bottom - 1; }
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

/// The strongest pixel of `span` in the stem's lower half.
int strongestBelowHalf(const StemColumns& stem, const InkSpan& span, const LineInk& ink) {
  int strongest = 0;
  for (int x = span.left; x < span.right; ++x) {
    for (int y = stem.lowerTop(); y < stem.lowerBottom(); ++y) {
      strongest = std::max(strongest, ink.strength(x, y));
    }
  }
  return strongest;
}

/// The stroke's weight in column x of the stem: the median strength of its lower half, where
/// every row there holds at least kSteadyShare of it; nothing where the column's ink is not steady.
std::optional<int> steadyWeightOf(int x, const StemColumns& stem, const LineInk& ink) {
  std::vector<int> lower;
  for (int y = stem.lowerTop(); y < stem.lowerBottom(); ++y) lower.push_back(ink.strength(x, y));
  const int median = medianOf(lower);
  if (median <= 0 || *std::min_element(lower.begin(), lower.end()) < kSteadyShare * median) {
    return std::nullopt;
  }
  return median;
}

/// Whether the ink around the stem moves sideways down its lower half, as an italic's does: its
/// centre, weighed over the stem's columns and two on each side within the glyph's span (the
/// letters beside it stand in their own), drifts by more than kLeanPerRow per row. An italic
/// "l"'s top serif or slant leaves a lighter row under it as a dot does.
bool leansAcrossItsRows(const StemColumns& stem, const InkSpan& span, const LineInk& ink) {
  const int left = std::max(stem.left - kLeanReach, span.left);
  const int right = std::min(stem.right + kLeanReach, span.right);
  double leftmost = right, rightmost = left;
  int rows = 0;
  for (int y = stem.lowerTop(); y < stem.lowerBottom(); ++y) {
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
  const int height = stem.height();
  if (height < kFewestStemRows) return false;
  if (stem.right - stem.left > kStemWidthShare * height) return false;
  // A stroke holds steady ink down its length; a column crossing a slanted or curved stroke does
  // not, and its rows say nothing of a dot.
  std::vector<int> weights;
  for (int x = stem.left; x < stem.right; ++x) {
    const std::optional<int> weight = steadyWeightOf(x, stem, ink);
    if (!weight) return false;
    weights.push_back(*weight);
  }
  // The glyph's own stroke is the strongest ink in its span. Where the recogniser's steps lie over
  // a neighbouring "i" whose dot stands clear, the only unbroken column is the one the two letters
  // blend in, and it is weaker.
  const int stemWeight = *std::max_element(weights.begin(), weights.end());
  if (stemWeight < kOwnStrokeShare * strongestBelowHalf(stem, span, ink)) return false;
  if (leansAcrossItsRows(stem, span, ink)) return false;
  // The dot and the gap under it stand above the x-height, in the stem's upper half (the lower
  // half is the stroke's own, held steady above). The gap crosses the whole stroke: a lighter row
  // in one column alone is a touching neighbour's edge blended into the stem's (an "i" beside an
  // "l", a pixel apart before enlarging).
  std::vector<int> heaviestAbove;
  for (int x = stem.left; x < stem.right; ++x) heaviestAbove.push_back(ink.strength(x, stem.top));
  for (int y = 1; y < height / 2; ++y) {
    bool everyColumn = true;
    for (int x = stem.left; x < stem.right; ++x) {
      const std::size_t column = static_cast<std::size_t>(x - stem.left);
      const int gap = ink.strength(x, stem.top + y);
      everyColumn = everyColumn && gap <= kGapShare * heaviestAbove[column] &&
                    gap <= kGapShare * weights[column];
      heaviestAbove[column] = std::max(heaviestAbove[column], gap);
    }
    if (everyColumn) return true;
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
    if (stem && showsJoinedDot(*stem, spans[i], ink)) glyphs[i].text.assign(1, 'i');
  }
  return glyphs;
}

}  // namespace wintext
