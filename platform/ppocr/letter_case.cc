#include "platform/ppocr/letter_case.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace wintext {
namespace {

/// Letters whose two cases differ mainly in height.
constexpr std::string_view kHeightPairs = "cosvwxz";
/// Letters whose small form reaches below the baseline and whose capital does not: not "j", whose
/// capital descends too in many text fonts (DejaVu Serif, URW Bookman).
constexpr std::string_view kDescenderPairs = "p";
/// Small letters that reach exactly the x-height and have no lookalike capital: they set it.
constexpr std::string_view kXHeightLetters = "aemnru";
/// Small letters with an ascender: as high as the capitals or higher, they set the tall height with
/// the capitals and digits.
constexpr std::string_view kAscenderLetters = "bdfhkl";
/// Letters that reach below the baseline, which the others set.
constexpr std::string_view kDescenderLetters = "gjpqy";

/// The x-height and the tall height must lie at least this far apart to tell a letter's case by its
/// top, in ems: they lie 0.2 to 0.3 em apart in text fonts, and closer only where the ink is
/// blurred into a few rows.
constexpr double kLeastHeightDifference = 0.12;
/// A small "p" reaches 0.2 to 0.25 em below the baseline; a capital ends on it, within
/// anti-aliasing.
constexpr double kDescent = 0.1;

/// A comma's tail reaches 0.03 to 0.18 em below the baseline (corpora 5, 6 and 11, 10 to 16 px at
/// 1x to 2x); a full stop ends on it, or a row of overshoot below (kOvershootRows). A mark reaching
/// this far down is a comma: in small text at 1x a single row is this much.
constexpr double kCommaDescent = 0.06;
/// ...and so is one reaching past the overshoot and this far: URW Bookman Light's short tails,
/// two rows and 0.05 to 0.06 em below the baseline at 16 px enlarged twice, were read as full
/// stops.
constexpr double kShortCommaDescent = 0.04;

/// The letter "x" and the multiplication sign, which the recogniser takes one for the other.
constexpr std::string_view kLetterX = "x";
constexpr std::string_view kTimesSign = "\u00D7";
/// A letter "x" ends on the baseline (218 of the 234 fonts installed here, all but 4 of the others
/// within 0.02 em); a "×" sits on the maths axis and ends above it: from 0.03 em in 190 of them
/// (0.03 to 0.05 em in DejaVu, Inter and the Go fonts, 0.11 to 0.13 em in Liberation), where the
/// ink of a letter "x" read as "×" in corpus 5 ended on the row of the line's baseline.
constexpr double kSignAboveBaseline = 0.03;
/// ...and more than this many rows above it: round letters ("s", "u") end a row below flat ones,
/// which moves the line's baseline a row down where they are many ("许嵩岚 x Yusuf" in DejaVu
/// Serif Condensed at 2x, corpus 5).
constexpr int kOvershootRows = 1;

bool isLetterXOrTimesSign(const std::string& text) {
  return text == kLetterX || text == kTimesSign;
}

/// True for a glyph read as a letter "x" or a "×" with the other as a likely runner-up.
bool readAsXOrTimesSign(const Glyph& glyph) {
  return isLetterXOrTimesSign(glyph.text) && isLetterXOrTimesSign(glyph.runnerUp) &&
         glyph.runnerUp != glyph.text && glyph.runnerUpProbability >= kLeastRunnerUp;
}

bool isStopOrComma(char c) {
  return c == '.' || c == ',';
}

bool in(std::string_view set, char c) {
  return c != 0 && set.find(c) != std::string_view::npos;
}

char toSmall(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char toCapital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::optional<double> median(std::vector<int> values) {
  if (values.empty()) return std::nullopt;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

/// The heights of a line, in the line picture's rows, as far as its glyphs show them.
struct LineHeights {
  std::optional<double> xHeightTop;
  std::optional<double> tallTop;
  std::optional<double> baseline;
};

LineHeights heightsOf(const std::vector<Glyph>& glyphs,
                      const std::vector<std::optional<std::pair<int, int>>>& rows) {
  std::vector<int> xTops, tallTops, bottoms;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    const char c = asciiCharacterOf(glyphs[i].text);
    if (c == 0 || !rows[i]) continue;
    const bool digit = c >= '0' && c <= '9';
    const bool capital = c >= 'A' && c <= 'Z';
    if (in(kXHeightLetters, c)) xTops.push_back(rows[i]->first);
    const bool lookalikeCapital = in(kHeightPairs, toSmall(c)) || in(kDescenderPairs, toSmall(c));
    if (digit || in(kAscenderLetters, c) || (capital && !lookalikeCapital)) {
      tallTops.push_back(rows[i]->first);
    }
    const bool letterOrDigit = digit || capital || (c >= 'a' && c <= 'z');
    if (letterOrDigit && !in(kDescenderLetters, toSmall(c))) {
      bottoms.push_back(rows[i]->second);
    }
  }
  return {median(xTops), median(tallTops), median(bottoms)};
}

}  // namespace

std::vector<Glyph> withLetterCaseFromInk(std::vector<Glyph> glyphs,
                                         const std::vector<InkSpan>& spans, const LineInk& ink,
                                         double em) {
  std::vector<std::optional<std::pair<int, int>>> rows;
  for (const InkSpan& span : spans) rows.push_back(ink.rows(span.left, span.right));
  const LineHeights heights = heightsOf(glyphs, rows);
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    Glyph& glyph = glyphs[i];
    if (readAsXOrTimesSign(glyph) && rows[i] && heights.baseline) {
      const double above = *heights.baseline - rows[i]->second;
      const bool sign = above > kOvershootRows && above >= kSignAboveBaseline * em;
      if (glyph.text != (sign ? kTimesSign : kLetterX)) readAsRunnerUp(glyph);
      continue;
    }
    const char c = asciiCharacterOf(glyph.text);
    const char other = likelyRunnerUpOf(glyph);
    if (c == 0 || other == 0 || other == c || !rows[i]) continue;
    if (isStopOrComma(c) && isStopOrComma(other)) {
      if (!heights.baseline) continue;
      const double below = rows[i]->second - *heights.baseline;
      const bool tail = below >= kCommaDescent * em ||
                        (below > kOvershootRows && below >= kShortCommaDescent * em);
      const char wanted = tail ? ',' : '.';
      if (wanted != c) readAsRunnerUp(glyph);
      continue;
    }
    if (toSmall(other) != toSmall(c)) continue;
    std::optional<bool> small;
    if (in(kHeightPairs, toSmall(c)) && heights.xHeightTop && heights.tallTop &&
        *heights.xHeightTop - *heights.tallTop >= kLeastHeightDifference * em) {
      small = rows[i]->first > (*heights.xHeightTop + *heights.tallTop) / 2;
    } else if (in(kDescenderPairs, toSmall(c)) && heights.baseline) {
      small = rows[i]->second - *heights.baseline >= kDescent * em;
    }
    if (!small) continue;
    const char wanted = *small ? toSmall(c) : toCapital(c);
    if (wanted != c) readAsRunnerUp(glyph);
  }
  return glyphs;
}

}  // namespace wintext
