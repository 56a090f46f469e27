#include "platform/ppocr/line_layout.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace wintext {
namespace {
/// Gaps between neighbouring characters' ink, in ems of the line's font, at and above which a space
/// is set. Between a CJK character and a Latin one:
constexpr double kCjkLatinGap = 0.18;
/// Between Latin characters, where the recogniser read a space:
constexpr double kHintedWordGap = 0.12;
/// Between Latin characters, where it read none:
constexpr double kWordGap = 0.22;
/// Between a sign and the digit after it, which keep closer than words: "-05:53" but "Track - 8".
constexpr double kSignGap = 0.3;
/// Between two characters of numbers and times ("-05:53", "128.00", "+0.60%"), whose punctuation
/// sits in wide cells in monospace clock fonts: only a gap as wide as a column separator splits
/// them.
constexpr double kNumberGap = 0.45;

enum class Kind { kLatin, kDigit, kNumberPunctuation, kWide, kWidePunctuation };

/// Characters that join digits into one number or time: "-05:53", "128.00", "+0.60%", "1/4".
constexpr std::string_view kNumberPunctuation = ".:,%+-/";

/// Full-width forms of ASCII letters, digits and symbols that UI text writes in ASCII, whatever the
/// recogniser's reading: "ＢＰＭ" and "－" read as "BPM" and "-". Full-width sentence punctuation
/// and brackets ("，", "：", "（") are kept: Chinese text uses them.
constexpr std::string_view kFoldedSymbols = "#$%&*+-./<=>@^_`|~";

UChar32 firstCodePoint(const std::string& text) {
  UChar32 codePoint = 0;
  std::int32_t index = 0;
  U8_NEXT(text.data(), index, static_cast<std::int32_t>(text.size()), codePoint);
  return codePoint;
}

Kind kindOf(const std::string& text) {
  const UChar32 c = firstCodePoint(text);
  if (c < 0) return Kind::kLatin;
  const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  if (width == U_EA_WIDE || width == U_EA_FULLWIDTH) {
    return u_ispunct(c) ? Kind::kWidePunctuation : Kind::kWide;
  }
  if (c >= '0' && c <= '9') return Kind::kDigit;
  if (c < 0x80 && kNumberPunctuation.find(static_cast<char>(c)) != std::string_view::npos) {
    return Kind::kNumberPunctuation;
  }
  return Kind::kLatin;
}

/// The ASCII character for a full-width form that UI text writes in ASCII; nothing otherwise.
std::optional<std::string> foldedFullWidth(const std::string& text) {
  const UChar32 c = firstCodePoint(text);
  if (c < 0xFF01 || c > 0xFF5E) return std::nullopt;
  const char ascii = static_cast<char>(c - 0xFEE0);
  const bool alphanumeric = (ascii >= '0' && ascii <= '9') || (ascii >= 'A' && ascii <= 'Z') ||
                            (ascii >= 'a' && ascii <= 'z');
  if (!alphanumeric && kFoldedSymbols.find(ascii) == std::string_view::npos) return std::nullopt;
  return std::string(1, ascii);
}

/// A character of the reading with its place in the line picture.
struct Placement {
  std::string text;
  Kind kind = Kind::kLatin;
  /// The recogniser read a space right before it.
  bool spaceBefore = false;
  float probability = 0;
  double centre = 0;
  double anchorLeft = 0;
  double anchorRight = 0;
  /// The columns its ink may lie in, then the ink it has there: [left, right).
  int windowLeft = 0;
  int windowRight = 0;
  int left = 0;
  int right = 0;
};

std::vector<Placement> placementsOf(const LineReading& reading, const CharacterSet& characters) {
  std::vector<Placement> placements;
  bool spaceBefore = false;
  for (const DecodedCharacter& character : reading.characters) {
    if (characters.isSpace(character.classIndex)) {
      spaceBefore = true;
      continue;
    }
    const std::string& read = characters.text(character.classIndex);
    if (read.empty()) continue;
    Placement placement;
    placement.text = foldedFullWidth(read).value_or(read);
    placement.kind = kindOf(placement.text);
    placement.spaceBefore = spaceBefore && !placements.empty();
    placement.probability = character.probability;
    placement.anchorLeft = character.firstStep * reading.stepWidth;
    placement.anchorRight = (character.lastStep + 1) * reading.stepWidth;
    placement.centre = (placement.anchorLeft + placement.anchorRight) / 2;
    placements.push_back(placement);
    spaceBefore = false;
  }
  return placements;
}

/// The run of ink-free columns in (from, to) whose middle is nearest `middle`; nothing when every
/// column there holds ink.
std::optional<std::pair<int, int>> gapNear(const LineInk& ink, int from, int to, double middle) {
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

bool isOpening(const std::string& text) {
  return text == "(" || text == "\uFF08";
}
bool isClosing(const std::string& text) {
  return text == ")" || text == "\uFF09";
}

/// Writes each pair of round brackets the way the text inside it is written: full-width around
/// Chinese ("（DJ版）"), ASCII around Latin ("(Radio Edit)"). The recogniser tells the two apart
/// unreliably, and UI text follows the content. A bracket without its partner follows the
/// character on its inner side.
void matchBracketsToContent(std::vector<Placement>& placements) {
  auto setBracket = [](Placement& bracket, bool wide) {
    const bool opening = isOpening(bracket.text);
    bracket.text = wide ? (opening ? "\uFF08" : "\uFF09") : (opening ? "(" : ")");
    bracket.kind = wide ? Kind::kWidePunctuation : Kind::kLatin;
  };
  auto isWide = [](const Placement& placement) { return placement.kind == Kind::kWide; };
  // The position of the opening bracket still waiting for its partner; none when it equals size.
  const std::size_t none = placements.size();
  std::size_t open = none;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    if (isOpening(placements[i].text)) {
      if (open != none) setBracket(placements[open], isWide(placements[open + 1]));
      open = i;
    } else if (isClosing(placements[i].text)) {
      if (open != none) {
        const bool wide =
            std::any_of(placements.begin() + open + 1, placements.begin() + i, isWide);
        setBracket(placements[open], wide);
        setBracket(placements[i], wide);
        open = none;
      } else {
        setBracket(placements[i], i > 0 && isWide(placements[i - 1]));
      }
    }
  }
  if (open != none) {
    setBracket(placements[open], open + 1 < placements.size() && isWide(placements[open + 1]));
  }
}

/// Sets each character's window: from the gap before it to the gap after it (half-way between the
/// two centres where the glyphs touch), the outer ones reaching `reach` beyond their centres.
void setWindows(std::vector<Placement>& placements, const LineInk& ink, double reach) {
  const int width = ink.width();
  placements.front().windowLeft =
      std::max(0, static_cast<int>(std::floor(placements.front().centre - reach)));
  placements.back().windowRight =
      std::min(width, static_cast<int>(std::ceil(placements.back().centre + reach)));
  for (std::size_t i = 0; i + 1 < placements.size(); ++i) {
    Placement& current = placements[i];
    Placement& next = placements[i + 1];
    const double middle = (current.centre + next.centre) / 2;
    const int from = static_cast<int>(std::floor(current.centre));
    const int to = static_cast<int>(std::ceil(next.centre));
    if (std::optional<std::pair<int, int>> gap = gapNear(ink, from, to, middle)) {
      current.windowRight = gap->first;
      next.windowLeft = gap->second;
    } else {
      current.windowRight = next.windowLeft = static_cast<int>(std::lround(middle));
    }
  }
}

/// Sets each character's extent to the ink in its window, or to where the recogniser put it when
/// the window holds none.
void fitToInk(std::vector<Placement>& placements, const LineInk& ink) {
  for (Placement& placement : placements) {
    int left = placement.windowLeft;
    int right = placement.windowRight;
    while (left < right && !ink.hasInk(left)) ++left;
    while (right > left && !ink.hasInk(right - 1)) --right;
    if (left < right) {
      placement.left = left;
      placement.right = right;
      continue;
    }
    placement.left =
        std::clamp(static_cast<int>(std::floor(placement.anchorLeft)), placement.windowLeft,
                   std::max(placement.windowLeft, placement.windowRight - 1));
    placement.right = std::max(
        placement.left + 1,
        std::min(static_cast<int>(std::ceil(placement.anchorRight)), placement.windowRight));
  }
}

/// True when the character at `index` is part of a number or time: a digit, or punctuation that
/// joins digits ("." and ":" between digits, a sign before one, "%" after one).
bool inNumber(const std::vector<Placement>& placements, std::size_t index) {
  const Kind kind = placements[index].kind;
  if (kind == Kind::kDigit) return true;
  if (kind != Kind::kNumberPunctuation) return false;
  const bool digitBefore = index > 0 && placements[index - 1].kind == Kind::kDigit;
  const bool digitAfter =
      index + 1 < placements.size() && placements[index + 1].kind == Kind::kDigit;
  const char c = placements[index].text[0];
  if (c == '%') return digitBefore;
  if (c == '+' || c == '-') return digitAfter;
  return digitBefore && digitAfter;
}

/// The height of the line's font (its em) from the height of its ink and the characters read: the
/// ink of CJK characters fills about 0.9 em, Latin from ascender to descender 0.95, capitals and
/// digits 0.73, lower case without ascenders 0.53. Gaps measured in ems mean the same in "BPM" as
/// in "Anything else".
double emHeight(const std::vector<Placement>& placements, double inkHeight) {
  bool wide = false, descender = false, tall = false;
  for (const Placement& placement : placements) {
    const std::string& text = placement.text;
    wide = wide || placement.kind == Kind::kWide || placement.kind == Kind::kWidePunctuation;
    descender = descender || std::string_view("gjpqy").find(text[0]) != std::string_view::npos;
    tall = tall || (text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= '0' && text[0] <= '9') ||
           std::string_view("bdfhklt").find(text[0]) != std::string_view::npos;
  }
  if (wide) return inkHeight / 0.9;
  if (descender && tall) return inkHeight / 0.95;
  if (descender) return inkHeight / 0.75;
  if (tall) return inkHeight / 0.73;
  return inkHeight / 0.53;
}

bool spaceBetween(const std::vector<Placement>& placements, std::size_t index, double em) {
  const Placement& before = placements[index - 1];
  const Placement& after = placements[index];
  const double gap = std::max(0, after.left - before.right) / std::max(1.0, em);
  const bool beforeWide = before.kind == Kind::kWide || before.kind == Kind::kWidePunctuation;
  const bool afterWide = after.kind == Kind::kWide || after.kind == Kind::kWidePunctuation;
  if (beforeWide && afterWide) return false;
  if (before.kind == Kind::kWidePunctuation || after.kind == Kind::kWidePunctuation) return false;
  if (beforeWide || afterWide) return gap >= kCjkLatinGap;
  const bool sign = before.text == "-" || before.text == "+";
  if (sign && after.kind == Kind::kDigit) return gap >= kSignGap;
  if (inNumber(placements, index - 1) && inNumber(placements, index)) return gap >= kNumberGap;
  if (after.spaceBefore && gap >= kHintedWordGap) return true;
  return gap >= kWordGap;
}

}  // namespace

LaidOutLine layOutLine(const LineReading& reading, const CharacterSet& characters,
                       const LineInk& ink, int lineHeight) {
  LaidOutLine line;
  std::vector<Placement> placements = placementsOf(reading, characters);
  if (placements.empty()) return line;
  matchBracketsToContent(placements);
  setWindows(placements, ink, lineHeight);
  fitToInk(placements, ink);

  const std::optional<std::pair<int, int>> lineRows = ink.rows(0, ink.width());
  const double inkHeight = lineRows ? lineRows->second - lineRows->first : lineHeight;
  const double em = emHeight(placements, inkHeight);
  float probabilitySum = 0;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Placement& placement = placements[i];
    if (i > 0 && spaceBetween(placements, i, em)) line.text += ' ';
    const std::size_t begin = line.text.size();
    line.text += placement.text;
    const auto rows = ink.rows(placement.left, placement.right).value_or(std::pair{0, lineHeight});
    line.glyphs.push_back({begin, line.text.size(),
                           cv::Rect(placement.left, rows.first, placement.right - placement.left,
                                    rows.second - rows.first)});
    probabilitySum += placement.probability;
  }
  line.confidence = probabilitySum / static_cast<float>(placements.size());
  return line;
}

}  // namespace wintext
