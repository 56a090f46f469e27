#include "platform/ppocr/near_misses.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace wintext {
namespace {

/// A run of ink columns: [left, right).
struct InkRun {
  int left = 0;
  int right = 0;
};

/// The run of ink columns that overlaps [left, right) most; nothing where none does.
std::optional<InkRun> inkRunUnder(const LineInk& ink, double left, double right) {
  std::optional<InkRun> best;
  int bestOverlap = 0;
  const int first = std::max(0, static_cast<int>(std::floor(left)));
  const int last = std::min(ink.width(), static_cast<int>(std::ceil(right)));
  for (int x = first; x < last; ++x) {
    if (!ink.hasInk(x)) continue;
    const auto [runLeft, runRight] = ink.inkRunAt(x);
    const InkRun run{runLeft, runRight};
    const int overlap = std::min(run.right, last) - std::max(run.left, first);
    if (overlap > bestOverlap) {
      best = run;
      bestOverlap = overlap;
    }
    x = run.right;
  }
  return best;
}

/// ASCII punctuation other than brackets. Letters and digits are left out: the recogniser's steps
/// sit a few pixels off their ink, so a narrow letter's own stroke can lie clear of its steps and
/// be read again ("Holllow" for "Hollow" in corpus 4).
bool isPlainPunctuation(const Glyph& glyph) {
  if (glyph.text.size() != 1 || isOpeningBracket(glyph) || isClosingBracket(glyph)) return false;
  const unsigned char c = static_cast<unsigned char>(glyph.text[0]);
  const bool letterOrDigit =
      (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return c > ' ' && c < 0x7F && !letterOrDigit;
}

/// Whether the run lies clear of a glyph's time steps.
bool clearOf(const InkRun& run, const Glyph& glyph) {
  return run.right <= glyph.stepLeft || run.left >= glyph.stepRight;
}

}  // namespace

std::vector<Glyph> withNearMissesOnLoneInk(std::vector<Glyph> glyphs,
                                           const std::vector<Glyph>& nearMisses,
                                           const LineInk& ink) {
  for (Glyph nearMiss : nearMisses) {
    if (!isPlainPunctuation(nearMiss)) continue;
    const auto next = std::find_if(glyphs.begin(), glyphs.end(), [&](const Glyph& glyph) {
      return glyph.centre() > nearMiss.centre();
    });
    const Glyph* before = next == glyphs.begin() ? nullptr : &*(next - 1);
    const Glyph* after = next == glyphs.end() ? nullptr : &*next;
    if ((before && isWide(before->kind)) || (after && isWide(after->kind))) continue;
    const std::optional<InkRun> run = inkRunUnder(ink, nearMiss.stepLeft, nearMiss.stepRight);
    if (!run) continue;
    // The run must be ink of its own: apart from the neighbours' steps, and so from their ink.
    if ((before && !clearOf(*run, *before)) || (after && !clearOf(*run, *after))) continue;
    nearMiss.spaceRead = false;
    glyphs.insert(next, std::move(nearMiss));
  }
  return glyphs;
}

}  // namespace wintext
