#include "platform/ppocr/narrow_letters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

namespace wintext {
namespace {

/// Below this many pixels from the line's top to its baseline a stroke is a pixel or two of
/// anti-aliasing, no shape: lines of 7 px and less are left as read (set, not measured: the tuning
/// corpora hold none).
constexpr int kFewestStemPixels = 8;
/// A stem reaches up to the line's top, give or take this share of its height: an "i"'s dot stands
/// up to a tenth of it lower than an "l" in the tuning corpora's fonts.
constexpr double kStemTopShare = 0.15;
/// A stem ends on the baseline, give or take this share of the height (at least a pixel): an "l"
/// with a foot ends a pixel higher or lower.
constexpr double kStemBaseShare = 0.1;
/// A stem is no wider than this share of the height: an "l" at 10 to 20 px takes a sixth of it,
/// anti-aliased edges included; the body of a round letter is wider.
constexpr double kStemWidthShare = 0.3;
/// A glyph takes stems within this share of the height of its centre: the recogniser's steps sit
/// within half a letter of its ink.
constexpr double kStemReachShare = 1.0;
/// An arm at a stem's top ends above this share of the height: an "f"'s bar lies on the x-height,
/// half way down or higher in the tuning corpora's fonts.
constexpr double kArmDepthShare = 0.6;
/// A glyph reaching for a stem of another shape than its letter's pays this share of the height on
/// top of the distance (corpus 4: "Millliliter", where the "i"s took the "l"s beside them, and
/// "Iflfey", where the second "f" stood on the "l").
constexpr double kOtherShapeShare = 0.5;
/// A column reaching this share of the height above the baseline may be a short stroke of a
/// capital "I" the stems missed: a glyph whose steps cover one is never a duplicate.
constexpr double kStrokeShare = 0.7;
/// Within a word, letters stand at most this share of the height apart: an "l" or "i" at 10 to
/// 20 px leaves a fifth of it before its neighbours, a word space more than a third.
constexpr double kLetterGapShare = 0.3;

/// Letters whose stems are known: those that draw no stem of ascender height, and those that draw
/// exactly one and no other column reaching from the line's top to its baseline. Other capitals
/// have more (a "K"'s arms, an "R"'s bowl and leg, an "E"'s three bars) and take what is near them
/// (corpus 4: "lRender", "Kiettle" where they were counted as one).
constexpr std::string_view kNoStem = "acegmnopqrsuvwxyz";
constexpr std::string_view kOneStem = "bdfhijkltI";

/// What a stem shows beside it: the gap under an "i"'s dot (some row between its top and bottom
/// holds no ink in any of its columns), an arm at its top on its right (an "f"'s hook and bar), or
/// neither (an "l").
enum class StemShape { kPlain, kDotted, kArmed };

/// A column run of ink from the line's top to its baseline: [left, right).
struct Stem {
  int left = 0;
  int right = 0;
  StemShape shape = StemShape::kPlain;

  double centre() const { return (left + right) / 2.0; }
};

/// The stems a glyph's letter draws; nothing for letters whose stems are not known.
std::optional<int> stemsDrawnBy(const Glyph& glyph) {
  if (glyph.text.size() != 1) return std::nullopt;
  if (kNoStem.find(glyph.text[0]) != std::string_view::npos) return 0;
  if (kOneStem.find(glyph.text[0]) != std::string_view::npos) return 1;
  return std::nullopt;
}

/// The shape of stem a glyph's letter draws; nothing where it draws none or any.
std::optional<StemShape> stemShapeOf(const Glyph& glyph) {
  if (glyph.text == "i" || glyph.text == "j") return StemShape::kDotted;
  if (glyph.text == "f") return StemShape::kArmed;
  if (glyph.text == "l" || glyph.text == "I") return StemShape::kPlain;
  return std::nullopt;
}

/// The rows a Latin line's letters stand on: its ink's top and the commonest bottom of its columns.
struct LineRows {
  int top = 0;
  int baseline = 0;
};

std::optional<LineRows> lineRowsOf(const LineInk& ink) {
  std::map<int, int> bottoms;
  std::optional<int> top;
  for (int x = 0; x < ink.width(); ++x) {
    if (!ink.hasInk(x)) continue;
    const auto [columnTop, columnBottom] = ink.columnRows(x);
    top = top ? std::min(*top, columnTop) : columnTop;
    ++bottoms[columnBottom];
  }
  if (!top) return std::nullopt;
  const auto commonest =
      std::max_element(bottoms.begin(), bottoms.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  return LineRows{*top, commonest->first};
}

std::vector<Stem> stemsOf(const LineInk& ink, const LineRows& rows) {
  const int height = rows.baseline - rows.top;
  const double topSlack = kStemTopShare * height;
  const double baseSlack = std::max(1.0, kStemBaseShare * height);
  auto isStemColumn = [&](int x) {
    if (!ink.hasInk(x)) return false;
    const auto [top, bottom] = ink.columnRows(x);
    return top <= rows.top + topSlack && std::abs(bottom - rows.baseline) <= baseSlack;
  };
  std::vector<Stem> stems;
  for (int x = 0; x < ink.width();) {
    if (!isStemColumn(x)) {
      ++x;
      continue;
    }
    Stem stem{x, x};
    bool broken = true;
    for (; stem.right < ink.width() && isStemColumn(stem.right); ++stem.right) {
      const auto [top, bottom] = ink.columnRows(stem.right);
      broken = broken && ink.inkPixels(stem.right) < bottom - top;
    }
    x = stem.right;
    if (stem.right - stem.left > std::max(2.0, kStemWidthShare * height)) continue;
    if (broken) {
      // A broken stem touching other ink may be a neighbour's overhang above a short stroke (an
      // "f"'s hook over a "u": "Skillfiul" in corpus 4), not a dot.
      if (ink.hasInk(stem.left - 1) || ink.hasInk(stem.right)) continue;
      stem.shape = StemShape::kDotted;
    } else if (ink.hasInk(stem.right)) {
      const auto [top, bottom] = ink.columnRows(stem.right);
      if (top <= rows.top + topSlack && bottom <= rows.top + kArmDepthShare * height) {
        stem.shape = StemShape::kArmed;
      }
    }
    stems.push_back(stem);
  }
  return stems;
}

/// Empty columns between `x` and the nearest ink in `direction` (+1 or -1); the distance to the
/// picture's edge where there is none.
int emptyColumnsFrom(const LineInk& ink, int x, int direction) {
  int empty = 0;
  for (x += direction; x >= 0 && x < ink.width() && !ink.hasInk(x); x += direction) ++empty;
  return (x < 0 || x >= ink.width()) ? std::numeric_limits<int>::max() : empty;
}

/// The glyph that takes each stem, if any: each goes to the glyph within reach that draws one more
/// at the least cost (the distance between their centres, more for a shape other than its
/// letter's), cheapest pairs first, glyphs of letters whose stems are not known taking any number.
std::vector<std::optional<std::size_t>> stemOwners(const std::vector<Glyph>& glyphs,
                                                   const std::vector<Stem>& stems, double height) {
  std::vector<std::tuple<double, std::size_t, std::size_t>> pairs;
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    const std::optional<StemShape> shape = stemShapeOf(glyphs[g]);
    for (std::size_t s = 0; s < stems.size(); ++s) {
      const double cost = std::fabs(glyphs[g].centre() - stems[s].centre()) +
                          (shape && *shape != stems[s].shape ? kOtherShapeShare * height : 0);
      if (cost <= kStemReachShare * height) pairs.emplace_back(cost, g, s);
    }
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<int> room(glyphs.size());
  std::transform(glyphs.begin(), glyphs.end(), room.begin(), [](const Glyph& glyph) {
    return stemsDrawnBy(glyph).value_or(std::numeric_limits<int>::max());
  });
  std::vector<std::optional<std::size_t>> owners(stems.size());
  for (const auto& [cost, g, s] : pairs) {
    if (owners[s] || room[g] == 0) continue;
    owners[s] = g;
    --room[g];
  }
  return owners;
}

/// Where each glyph stands: on the stems its letter took where it is known to draw some, as the
/// recogniser's steps may lie on the next letter's ink; at its steps' centre otherwise.
std::vector<double> placesOf(const std::vector<Glyph>& glyphs, const std::vector<Stem>& stems,
                             const std::vector<std::optional<std::size_t>>& owners) {
  std::vector<double> sums(glyphs.size(), 0);
  std::vector<int> counts(glyphs.size(), 0);
  for (std::size_t s = 0; s < stems.size(); ++s) {
    if (!owners[s] || !stemsDrawnBy(glyphs[*owners[s]])) continue;
    sums[*owners[s]] += stems[s].centre();
    ++counts[*owners[s]];
  }
  std::vector<double> places(glyphs.size());
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    places[g] = counts[g] ? sums[g] / counts[g] : glyphs[g].centre();
  }
  return places;
}

bool isStemLetter(const Glyph& glyph) {
  return glyph.text == "l" || glyph.text == "I";
}

/// Which glyphs read one stroke twice ("Illlumine" for "Illumine"): an "l" or "I" that takes no
/// stem beside one that takes one, with no stroke of ink under its steps but that stem.
std::vector<bool> duplicatesOf(const std::vector<Glyph>& glyphs, const std::vector<Stem>& stems,
                               const std::vector<std::optional<std::size_t>>& owners,
                               const LineInk& ink, const LineRows& rows) {
  std::vector<bool> owns(glyphs.size(), false);
  std::vector<bool> inStem(static_cast<std::size_t>(ink.width()), false);
  for (std::size_t s = 0; s < stems.size(); ++s) {
    if (owners[s]) owns[*owners[s]] = true;
    for (int x = stems[s].left; x < stems[s].right; ++x) inStem[static_cast<std::size_t>(x)] = true;
  }
  const double strokeTop = rows.baseline - kStrokeShare * (rows.baseline - rows.top);
  std::vector<bool> duplicate(glyphs.size(), false);
  for (std::size_t g = 0; g < glyphs.size(); ++g) {
    if (!isStemLetter(glyphs[g]) || owns[g]) continue;
    const bool besideOne = (g > 0 && isStemLetter(glyphs[g - 1]) && owns[g - 1]) ||
                           (g + 1 < glyphs.size() && isStemLetter(glyphs[g + 1]) && owns[g + 1]);
    if (!besideOne) continue;
    bool stroke = false;
    const double width = ink.width();
    const int begin = static_cast<int>(std::clamp(std::floor(glyphs[g].stepLeft), 0.0, width));
    const int end = static_cast<int>(std::clamp(std::ceil(glyphs[g].stepRight), 0.0, width));
    for (int x = begin; x < end; ++x) {
      stroke = stroke || (ink.hasInk(x) && !inStem[static_cast<std::size_t>(x)] &&
                          ink.columnRows(x).first <= strokeTop);
    }
    duplicate[g] = !stroke;
  }
  return duplicate;
}

}  // namespace

std::vector<Glyph> withNarrowLettersFromInk(std::vector<Glyph> glyphs, const LineInk& ink) {
  if (glyphs.empty()) return glyphs;
  if (std::any_of(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return isWide(g.kind); })) {
    return glyphs;
  }
  const std::optional<LineRows> rows = lineRowsOf(ink);
  if (!rows || rows->baseline - rows->top < kFewestStemPixels) return glyphs;
  const double height = rows->baseline - rows->top;
  const std::vector<Stem> stems = stemsOf(ink, *rows);
  const std::vector<std::optional<std::size_t>> owners = stemOwners(glyphs, stems, height);
  const std::vector<double> places = placesOf(glyphs, stems, owners);
  // The places must keep the reading's order for a stem to fall between two glyphs.
  if (!std::is_sorted(places.begin(), places.end())) return glyphs;
  const std::vector<bool> duplicate = duplicatesOf(glyphs, stems, owners, ink, *rows);
  // A duplicate read after a space leaves the space to the glyph after it.
  for (std::size_t g = 0; g + 1 < glyphs.size(); ++g) {
    if (duplicate[g] && glyphs[g].spaceRead) glyphs[g + 1].spaceRead = true;
  }
  auto copyUpTo = [&](std::vector<Glyph>& restored, std::size_t& next, std::size_t end) {
    for (; next < end; ++next) {
      if (!duplicate[next]) restored.push_back(glyphs[next]);
    }
  };

  std::vector<Glyph> restored;
  restored.reserve(glyphs.size() + stems.size());
  std::size_t next = 0;  // the first glyph not yet copied
  for (std::size_t s = 0; s < stems.size(); ++s) {
    const Stem& stem = stems[s];
    if (owners[s] || stem.shape == StemShape::kArmed) continue;
    std::size_t end = next;
    while (end < glyphs.size() && places[end] < stem.centre()) ++end;
    copyUpTo(restored, next, end);
    while (next < glyphs.size() && duplicate[next]) ++next;
    // Within a word: close to the ink of the letters on both sides.
    const double letterGap = kLetterGapShare * height;
    const bool joinsLeft = !restored.empty() && isAsciiLetter(restored.back()) &&
                           emptyColumnsFrom(ink, stem.left, -1) <= letterGap;
    const bool joinsRight = next < glyphs.size() && isAsciiLetter(glyphs[next]) &&
                            emptyColumnsFrom(ink, stem.right - 1, +1) <= letterGap;
    // A stroke at a word's end is a letter only beside another "l" (the second of "ll"): a lone one
    // there is as likely a caret or a border ("Bouncei" in corpus 4).
    const bool besideL =
        (joinsLeft && restored.back().text == "l") || (joinsRight && glyphs[next].text == "l");
    if (!(joinsLeft && joinsRight) && !besideL) continue;
    const float probability = std::min(joinsLeft ? restored.back().probability : 1.0f,
                                       joinsRight ? glyphs[next].probability : 1.0f);
    Glyph letter{std::string(1, stem.shape == StemShape::kDotted ? 'i' : 'l'),
                 GlyphKind::kLatin,
                 false,
                 probability,
                 static_cast<double>(stem.left),
                 static_cast<double>(stem.right)};
    // A stem that starts the word after a space read takes the space before it.
    if (!joinsLeft && next < glyphs.size()) std::swap(letter.spaceRead, glyphs[next].spaceRead);
    restored.push_back(std::move(letter));
  }
  copyUpTo(restored, next, glyphs.size());
  return restored;
}

}  // namespace wintext
