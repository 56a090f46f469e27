#include "platform/ppocr/ink_map.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

#include "platform/ppocr/ink_mask.h"

namespace wintext {
namespace {

/// Grey pictures whose levels span less than this hold no text.
constexpr int kBlankRange = 32;
/// Over a whole picture, ink is only the body of the strokes (half the largest difference): the
/// margin of another colour around a badge, or the soft edge of the badge itself, is not taken for
/// text.
constexpr double kTextInkShare = 0.5;
/// Fainter strokes at a line's ends (the thin anti-aliased bar of a leading minus on a light
/// background reaches 0.38 of the digits' contrast in corpus 4) count as the line's ink from this
/// share on...
constexpr double kFaintInkShare = 0.25;
/// ...when they lie within the line's rows and no further from its ink than this many line heights:
/// a frame's or a rule's fainter sides reach above or below the text.
constexpr double kFaintInkReach = 1.0;
/// Fainter pieces smaller than this many pixels (their box) are the anti-aliased fringes of the
/// line's own strokes.
constexpr int kFaintStrokeArea = 4;
/// An underscore lies apart below a line's other ink: in a line with no descender a blank row or
/// more parts it from the letters, and the text detector's box can leave it out. A stroke below
/// the letters is the line's own when it starts within kUnderStrokeReach letter heights under
/// them, and is no taller than kUnderStrokeHeight and no wider than kUnderStrokeWidth of them.
/// Drawn in 116 font files at 10 to 20 px, at 1x to 2x and enlarged to 2x, an underscore starts at
/// most 0.33 letter heights under the letters and is at most 0.36 high and 1.44 wide; a second
/// line of text is taller, and an underline under a word wider.
constexpr double kUnderStrokeReach = 0.4;
constexpr double kUnderStrokeHeight = 0.4;
constexpr double kUnderStrokeWidth = 1.6;
/// A band of ink lower than this is not taken for a line of text on its own.
constexpr int kMinLineHeight = 6;
/// Ink covering more than this share of its box is a filled shape with text on it, not text (a bold
/// capital covers up to about two thirds of its box).
constexpr double kMostlyFilled = 0.8;
/// A column (or row) is part of a drawn line when ink covers this share of its length: a grid line
/// crossed by nothing covers all of it, and anti-aliasing or a label touching it takes a little;
/// the tallest text glyphs leave far more than 15% of a cut-out's height free.
constexpr double kFullLine = 0.85;
/// Runs of full columns up to this many are lines; wider ones are shapes (a filled badge). Three
/// pixels holds a 1-point line at 2x with its anti-aliased edges.
constexpr int kThinnestLine = 3;
/// ...and up to an eighth of the other side: a border scales with the picture, text does not fill
/// an eighth of a cut-out's width with solid ink.
constexpr int kLineShareDivisor = 8;

bool mostlyFilled(const cv::Mat& mask, const cv::Rect& box) {
  return cv::countNonZero(mask(box)) > kMostlyFilled * box.area();
}

/// The boxes of the pieces of ink of `mask`: its pixels that are not 0, joined to their eight
/// neighbours.
std::vector<cv::Rect> pieceBoxesOf(const cv::Mat& mask) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8);
  std::vector<cv::Rect> boxes;
  for (int label = 1; label < count; ++label) {
    boxes.emplace_back(
        stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
        stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT));
  }
  return boxes;
}

/// The box around the ink of `mask` that does not touch its border: inside a shape, the corners
/// outside a rounded outline and the outline's own edge are left out.
std::optional<cv::Rect> innerInkBox(const cv::Mat& mask) {
  cv::Rect united;
  for (const cv::Rect& box : pieceBoxesOf(mask)) {
    if (box.x == 0 || box.y == 0 || box.br().x == mask.cols || box.br().y == mask.rows) continue;
    united = united.empty() ? box : (united | box);
  }
  if (united.empty()) return std::nullopt;
  return united;
}

/// How many pixels of each row of `mask` are not 0.
std::vector<int> inkPerRow(const cv::Mat& mask) {
  std::vector<int> counts(mask.rows);
  for (int y = 0; y < mask.rows; ++y) counts[y] = cv::countNonZero(mask.row(y));
  return counts;
}

/// How many pixels of each column of `mask` are not 0: the rows are added up one after the other,
/// as they lie in memory (a column at a time strides across the whole picture for each column).
std::vector<int> inkPerColumn(const cv::Mat& mask) {
  std::vector<int> counts(mask.cols, 0);
  for (int y = 0; y < mask.rows; ++y) {
    const std::uint8_t* row = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < mask.cols; ++x) counts[x] += row[x] != 0;
  }
  return counts;
}

/// The boxes of the pieces of ink of `grey` that stand out from `background` by kFaintInkShare:
/// every stroke of the text, fainter ones included.
std::vector<cv::Rect> faintPiecesOf(const cv::Mat& grey, int background) {
  return pieceBoxesOf(inkAgainst(grey, background, kFaintInkShare));
}

/// `band`, the ink of one line, with the strokes below it that belong to it (underscores, see
/// kUnderStrokeReach) among `pieces`; nothing when `text` (the map's text ink) holds ink below the
/// band that is not such a stroke: a second line.
std::optional<cv::Rect> withStrokesBelow(const cv::Rect& band, const std::vector<cv::Rect>& pieces,
                                         const cv::Mat& text) {
  const double reach = kUnderStrokeReach * band.height;
  const double tallest = kUnderStrokeHeight * band.height;
  const double widest = kUnderStrokeWidth * band.height;
  cv::Rect line = band;
  cv::Mat unexplained = text.rowRange(band.br().y, text.rows).clone();
  for (const cv::Rect& piece : pieces) {
    if (piece.y < band.br().y) continue;
    const bool near = piece.y - band.br().y <= reach;
    const bool stroke =
        piece.height <= tallest && piece.width <= widest && piece.width >= piece.height;
    const bool under = piece.x >= band.x - band.height && piece.br().x <= band.br().x + band.height;
    // Ink cut by the picture's lower edge is the top of a line below, not a stroke of this one.
    const bool whole = piece.br().y < text.rows;
    if (!(near && stroke && under && whole)) continue;
    line |= piece;
    unexplained(piece - cv::Point(0, band.br().y)).setTo(0);
  }
  if (cv::countNonZero(unexplained) > 0) return std::nullopt;
  return line;
}

/// `box`, the ink of one line, widened to the fainter strokes at its ends among `pieces` that lie
/// within its rows.
cv::Rect withFaintEnds(const std::vector<cv::Rect>& pieces, const cv::Rect& box) {
  const int reach = static_cast<int>(kFaintInkReach * box.height);
  cv::Rect widened = box;
  // A stroke beside one taken in is taken next: a few rounds settle any line.
  for (bool grown = true; grown;) {
    grown = false;
    for (const cv::Rect& piece : pieces) {
      const bool withinRows = piece.y >= box.y && piece.br().y <= box.br().y;
      const bool before = piece.br().x <= widened.x && piece.br().x >= widened.x - reach;
      const bool after = piece.x >= widened.br().x && piece.x <= widened.br().x + reach;
      if (!withinRows || !(before || after) || piece.area() < kFaintStrokeArea) continue;
      widened |= piece;
      grown = true;
    }
  }
  return widened;
}

}  // namespace

void clearThinLines(cv::Mat& mask, bool byRows) {
  const int length = byRows ? mask.cols : mask.rows;
  const int count = byRows ? mask.rows : mask.cols;
  const int thinnest = std::max(kThinnestLine, count / kLineShareDivisor);
  // Clearing one line leaves the others' counts as they were: all are counted first.
  const std::vector<int> inkCounts = byRows ? inkPerRow(mask) : inkPerColumn(mask);
  auto full = [&](int index) { return inkCounts[index] >= kFullLine * length; };
  for (int index = 0; index < count;) {
    if (!full(index)) {
      ++index;
      continue;
    }
    int end = index;
    while (end < count && full(end)) ++end;
    if (end - index <= thinnest) {
      for (int i = index; i < end; ++i) (byRows ? mask.row(i) : mask.col(i)).setTo(0);
    }
    index = end;
  }
}

InkMap::InkMap(const cv::Mat& grey) : grey_(grey) {
  double darkest = 0, lightest = 0;
  cv::minMaxLoc(grey, &darkest, &lightest);
  blank_ = lightest - darkest < kBlankRange;
  if (blank_) {
    mask_ = cv::Mat::zeros(grey.size(), CV_8U);
    return;
  }
  background_ = commonestLevel(grey);
  mask_ = inkAgainst(grey, background_, kTextInkShare);
  text_ = mask_.clone();
  clearThinLines(text_, false);
  clearThinLines(text_, true);
}

std::optional<cv::Rect> InkMap::inkBox() const {
  if (blank_) return std::nullopt;
  const cv::Rect box = cv::boundingRect(text_);
  if (box.empty()) return std::nullopt;
  return box;
}

std::optional<InkLine> InkMap::singleLine() const {
  const std::optional<cv::Rect> box = inkBox();
  if (!box || box->height < kMinLineHeight) return std::nullopt;
  // The line is the band of rows that all hold ink from the top down; below it there may be only
  // strokes of its own.
  int bandEnd = box->y;
  while (bandEnd < box->br().y && cv::countNonZero(text_.row(bandEnd)) > 0) ++bandEnd;
  if (bandEnd - box->y < kMinLineHeight) return std::nullopt;
  const cv::Rect band = cv::boundingRect(text_.rowRange(box->y, bandEnd)) + cv::Point(0, box->y);
  if (mostlyFilled(text_, band)) return std::nullopt;
  // Ink reaching further down than any stroke of the line's own is a second line: a window's
  // lines need not be taken apart into pieces.
  const double lowestStroke = (kUnderStrokeReach + kUnderStrokeHeight) * band.height;
  if (box->br().y > band.br().y + lowestStroke) return std::nullopt;
  const std::vector<cv::Rect> pieces = faintPiecesOf(grey_, background_);
  const std::optional<cv::Rect> below = withStrokesBelow(band, pieces, text_);
  if (!below) return std::nullopt;
  const cv::Rect letters = withFaintEnds(pieces, band);
  return InkLine{letters, letters | *below, box->br().y > band.br().y};
}

std::optional<cv::Rect> InkMap::textBox() const {
  const std::optional<cv::Rect> box = inkBox();
  if (!box || !mostlyFilled(text_, *box)) return box;
  const cv::Mat shape = grey_(*box);
  const std::optional<cv::Rect> inside =
      innerInkBox(inkAgainst(shape, commonestLevel(shape), kTextInkShare));
  if (!inside) return box;
  return *inside + box->tl();
}

}  // namespace wintext
