#include "platform/ppocr/unread_ink.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace wintext {
namespace {

/// True when `text` is exactly one character (UTF-8) and no letter or digit in any script.
bool isOneSymbol(const std::string& text) {
  std::int32_t index = 0;
  UChar32 codePoint = 0;
  U8_NEXT(text.data(), index, static_cast<std::int32_t>(text.size()), codePoint);
  return codePoint >= 0 && index == static_cast<std::int32_t>(text.size()) && !u_isalnum(codePoint);
}

bool reaches(const Glyph& glyph, const InkSpan& run) {
  return glyph.stepLeft < run.right && glyph.stepRight > run.left;
}

bool reachedByAnyGlyph(const InkSpan& run, const std::vector<Glyph>& glyphs) {
  return std::any_of(glyphs.begin(), glyphs.end(),
                     [&](const Glyph& glyph) { return reaches(glyph, run); });
}

/// True when a glyph on `run` or the nearest on either side of it is a wide (CJK) character, whose
/// parts stand apart in ink ("川") and whose steps cover less of it than a Latin letter's.
bool besideWide(const InkSpan& run, const std::vector<Glyph>& glyphs) {
  const Glyph* before = nullptr;
  const Glyph* after = nullptr;
  for (const Glyph& glyph : glyphs) {
    if (reaches(glyph, run) && isWide(glyph.kind)) return true;
    if (glyph.stepRight <= run.left) before = &glyph;
    if (glyph.stepLeft >= run.right && !after) after = &glyph;
  }
  return (before && isWide(before->kind)) || (after && isWide(after->kind));
}

/// True when glyph `index` is an "f" right before a digit, with no letter or digit before it.
bool isNumbersF(const std::vector<Glyph>& glyphs, std::size_t index) {
  if (glyphs[index].text != "f" || index + 1 == glyphs.size() ||
      glyphs[index + 1].kind != GlyphKind::kDigit || glyphs[index + 1].spaceRead) {
    return false;
  }
  if (index == 0 || glyphs[index].spaceRead) return true;
  const Glyph& before = glyphs[index - 1];
  return !isAsciiLetter(before) && before.kind != GlyphKind::kDigit;
}

/// The run of ink columns under the middle of `glyph`'s steps; nothing where that column is empty.
std::optional<InkSpan> runUnder(const Glyph& glyph, const LineInk& ink) {
  const int x = static_cast<int>(std::floor(glyph.centre()));
  if (!ink.hasInk(x)) return std::nullopt;
  const auto [left, right] = ink.inkRunAt(x);
  return InkSpan{left, right};
}

}  // namespace

std::vector<InkSpan> unreadInk(const std::vector<Glyph>& glyphs, const LineInk& ink, double em) {
  const auto tallEnough = [&](const InkSpan& run) {
    const auto rows = ink.rows(run.left, run.right);
    return rows && rows->second - rows->first >= kLeastUnreadHeight * em;
  };
  std::vector<InkSpan> runs;
  for (int x = 0; x < ink.width();) {
    if (!ink.hasInk(x)) {
      ++x;
      continue;
    }
    const auto [left, right] = ink.inkRunAt(x);
    const InkSpan run{left, right};
    x = run.right;
    if (run.right - run.left < kLeastUnreadWidth * em || !tallEnough(run)) continue;
    if (besideWide(run, glyphs)) continue;
    if (!reachedByAnyGlyph(run, glyphs)) {
      runs.push_back(run);
      continue;
    }
    // A sign whose ink runs into its number's ("€49" in a serif font) leaves the steps of the
    // glyphs on the run well inside it.
    double firstStep = run.right, lastStep = run.left;
    for (const Glyph& glyph : glyphs) {
      if (!reaches(glyph, run)) continue;
      firstStep = std::min(firstStep, glyph.stepLeft);
      lastStep = std::max(lastStep, glyph.stepRight);
    }
    const InkSpan before{run.left, static_cast<int>(std::floor(firstStep))};
    const InkSpan after{static_cast<int>(std::ceil(lastStep)), run.right};
    for (const InkSpan& end : {before, after}) {
      if (end.right - end.left >= kLeastUnreadEdge * em && tallEnough(end)) runs.push_back(end);
    }
  }
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!isNumbersF(glyphs, i)) continue;
    const std::optional<InkSpan> run = runUnder(glyphs[i], ink);
    const bool known = run && std::any_of(runs.begin(), runs.end(), [&](const InkSpan& other) {
                         return other.left < run->right && other.right > run->left;
                       });
    if (run && !known && !reaches(glyphs[i + 1], *run)) runs.push_back(*run);
  }
  std::sort(runs.begin(), runs.end(),
            [](const InkSpan& a, const InkSpan& b) { return a.left < b.left; });
  return runs;
}

std::vector<NamedInk> namedUnreadInk(const std::vector<InkSpan>& runs,
                                     const std::vector<OtherReading>& others,
                                     const CharacterSet& characters) {
  std::vector<NamedInk> named;
  for (const InkSpan& run : runs) {
    const OtherReading* only = nullptr;
    int over = 0;
    for (const OtherReading& other : others) {
      const double centre = (other.left + other.right) / 2;
      if (centre < run.left || centre >= run.right) continue;
      only = &other;
      ++over;
    }
    if (over != 1 || !isOneSymbol(only->text) || characters.contains(only->text)) {
      continue;
    }
    named.push_back({run, only->text, only->confidence});
  }
  return named;
}

std::vector<Glyph> withNamedInk(std::vector<Glyph> glyphs, const std::vector<NamedInk>& named) {
  for (const NamedInk& ink : named) {
    const auto readThere = std::find_if(glyphs.begin(), glyphs.end(), [&](const Glyph& glyph) {
      return glyph.centre() >= ink.span.left && glyph.centre() < ink.span.right;
    });
    if (readThere != glyphs.end()) {
      readThere->text = ink.text;
      readThere->kind = kindOf(ink.text);
      readThere->probability = ink.probability;
      continue;
    }
    Glyph glyph;
    glyph.text = ink.text;
    glyph.kind = kindOf(ink.text);
    glyph.probability = ink.probability;
    glyph.stepLeft = ink.span.left;
    glyph.stepRight = ink.span.right;
    const auto next = std::find_if(glyphs.begin(), glyphs.end(), [&](const Glyph& other) {
      return other.centre() > glyph.centre();
    });
    // A space read before the glyph after it was read before the ink between them.
    if (next != glyphs.end()) std::swap(glyph.spaceRead, next->spaceRead);
    glyphs.insert(next, std::move(glyph));
  }
  return glyphs;
}

}  // namespace wintext
