#include "platform/ppocr/frame_finding.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

#include "platform/ppocr/glyph_text.h"
#include "platform/ppocr/ink_mask.h"
#include "platform/ppocr/line_finding.h"

namespace wintext {
namespace {

/// The confidence from which the inside of a frame read as Latin letters or digits is a code, not
/// the inner strokes of an enclosing CJK character: a lone "回" inside reads as "D" or "R" with
/// 0.47 to 0.65, codes in badges ("HD", "LP", "E") with 0.9 and more.
constexpr float kFramedCodeConfidence = 0.9F;

/// The number of characters in UTF-8 `text`: its bytes other than continuation bytes.
std::size_t characterCount(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

/// Ink for finding a frame is anything a tenth of the way to the strongest stroke: an outline is
/// often drawn fainter than its text (a dim box around bright letters), and its anti-aliased
/// edges must join it into one shape.
constexpr double kFrameInkShare = 0.1;
/// A frame's strokes are at most this thick on average: 1 to 3 pixels at 1x to 2x, and an
/// anti-aliased pixel on each side. Thicker ink around the text is a filled shape.
constexpr double kThickestStroke = 5.0;
/// The outline is thickened by this many pixels before its inside is looked for: a break of a
/// pixel or two (a corner drawn short, a faint anti-aliased pixel) still closes it.
constexpr int kGapClosed = 1;
/// The share of its convex hull an inside's outline covers at least: the pixel steps along a
/// rounded corner take about a percent; a letter joined to the outline takes its own box.
constexpr double kMinConvexShare = 0.95;
/// A frame around one word of a line may reach up to two edges: the detector's box around a row
/// of badges ends on their outlines, or cuts them, at its top, bottom or ends.
constexpr int kEdgesAWordFrameReaches = 2;

/// Level the outside of the frame is flooded with while its inside is looked for.
constexpr std::uint8_t kOutside = 128;

/// The box of component `label` in the stats of cv::connectedComponentsWithStats.
cv::Rect componentBox(const cv::Mat& stats, int label) {
  return {stats.at<int>(label, cv::CC_STAT_LEFT), stats.at<int>(label, cv::CC_STAT_TOP),
          stats.at<int>(label, cv::CC_STAT_WIDTH), stats.at<int>(label, cv::CC_STAT_HEIGHT)};
}

/// The component that encloses the others if any does: the one with the largest box.
int widestComponent(const cv::Mat& stats) {
  int widest = 1;
  for (int label = 2; label < stats.rows; ++label) {
    if (componentBox(stats, label).area() > componentBox(stats, widest).area()) widest = label;
  }
  return widest;
}

/// A frame's strokes run along its box's four sides, thin: its ink is at most kThickestStroke
/// along the perimeter.
bool thinOutline(const cv::Mat& stats, int label) {
  const cv::Rect box = componentBox(stats, label);
  return stats.at<int>(label, cv::CC_STAT_AREA) <= kThickestStroke * 2 * (box.width + box.height);
}

/// How many of the picture's four edges `box` reaches. An outline around a whole line stays off
/// them all: the borders of a cell cut out along the edges, or the colour around a filled shape,
/// reach every edge, and a frame drawn inside a picture has background beyond it.
int edgesReached(const cv::Rect& box, const cv::Size& picture) {
  return (box.x == 0) + (box.y == 0) + (box.br().x == picture.width) +
         (box.br().y == picture.height);
}

/// One line of text has ink in every row of its box: a box around two lines has a gap between
/// them.
bool oneLine(const cv::Mat& text, const cv::Rect& box) {
  for (int y = box.y; y < box.br().y; ++y) {
    if (cv::countNonZero(text.row(y).colRange(box.x, box.br().x)) == 0) return false;
  }
  return true;
}

/// The inside of a frame (one region: see enclosedBy) is a rectangle or a rounded one: convex, all
/// but the steps of its pixels. Text touching the outline (or a shape that is no frame) cuts into
/// it.
bool convexInside(const cv::Mat& inside) {
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(inside, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  if (contours.empty()) return false;
  std::vector<cv::Point> hull;
  cv::convexHull(contours[0], hull);
  return cv::contourArea(contours[0]) >= kMinConvexShare * cv::contourArea(hull);
}

/// The pixels the outline `walls` (255, 0 elsewhere) encloses: 255 inside, 0 on the walls and
/// outside them. Where they are open, the outside floods in. A thick anti-aliased outline can
/// enclose a few pixels within its own strokes: only the largest inside counts.
cv::Mat enclosedBy(const cv::Mat& walls) {
  cv::Mat flooded;
  // A margin round the picture, so that the flood reaches every side of the outline.
  cv::copyMakeBorder(walls, flooded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
  cv::floodFill(flooded, cv::Point(0, 0), cv::Scalar(kOutside), nullptr, cv::Scalar(), cv::Scalar(),
                4);
  cv::Mat enclosed;
  cv::compare(flooded(cv::Rect(1, 1, walls.cols, walls.rows)), cv::Scalar(0), enclosed, cv::CMP_EQ);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(enclosed, labels, stats, centroids, 4, CV_32S);
  if (count < 2) return enclosed;
  int largest = 1;
  for (int label = 2; label < count; ++label) {
    if (stats.at<int>(label, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) {
      largest = label;
    }
  }
  cv::compare(labels, cv::Scalar(largest), enclosed, cv::CMP_EQ);
  return enclosed;
}

/// The ink of a picture for finding frames, in 8-connected pieces.
struct InkPieces {
  explicit InkPieces(const cv::Mat& grey)
      : ink(inkAgainst(grey, commonestLevel(grey), kFrameInkShare)) {
    cv::Mat centroids;
    count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  }

  cv::Mat ink, labels, stats;
  /// The background's label 0 included.
  int count = 0;
};

/// Piece `outline` of `pieces` as a frame around text: a thin outline whose convex inside holds
/// one line of text. The text is all the other ink when `aroundAll`, and then none may lie
/// outside and the outline reaches none of the picture's edges; otherwise it is the ink inside,
/// and the outline reaches at most kEdgesAWordFrameReaches. `strokes` receives the outline's
/// pixels.
std::optional<Frame> frameOf(const InkPieces& pieces, int outline, bool aroundAll,
                             cv::Mat& strokes) {
  const cv::Rect outlineBox = componentBox(pieces.stats, outline);
  const int edges = edgesReached(outlineBox, pieces.ink.size());
  if (!thinOutline(pieces.stats, outline) || edges > (aroundAll ? 0 : kEdgesAWordFrameReaches)) {
    return std::nullopt;
  }
  cv::Mat walls, text;
  cv::compare(pieces.labels, cv::Scalar(outline), strokes, cv::CMP_EQ);
  cv::bitwise_and(pieces.ink, ~strokes, text);
  const int closing = 2 * kGapClosed + 1;
  cv::dilate(strokes, walls, cv::getStructuringElement(cv::MORPH_RECT, {closing, closing}));
  const cv::Mat inside = enclosedBy(walls);
  if (!convexInside(inside)) return std::nullopt;
  if (aroundAll) {
    // Every piece of text lies inside (a pixel of it may lie under the thickened walls).
    cv::Mat outsideText;
    cv::bitwise_and(text, ~inside, outsideText);
    cv::bitwise_and(outsideText, ~walls, outsideText);
    if (cv::countNonZero(outsideText) > 0) return std::nullopt;
  }
  cv::bitwise_and(text, inside, text);
  const cv::Rect textBox = cv::boundingRect(text);
  if (textBox.empty() || !oneLine(text, textBox)) return std::nullopt;
  // The inside as the outline drawn has it: the thickening took a pixel off each side.
  cv::Rect insideBox = cv::boundingRect(inside);
  insideBox = cv::Rect(insideBox.x - kGapClosed, insideBox.y - kGapClosed,
                       insideBox.width + 2 * kGapClosed, insideBox.height + 2 * kGapClosed) &
              outlineBox;
  return Frame{insideBox, textBox};
}

/// Whether the box of piece `outer` holds the box of another piece: only such a piece can be a
/// frame around text, and so only such pieces are looked at closely.
bool holdsAnotherPiece(const cv::Mat& stats, int outer) {
  const cv::Rect box = componentBox(stats, outer);
  for (int label = 1; label < stats.rows; ++label) {
    if (label == outer) continue;
    const cv::Rect piece = componentBox(stats, label);
    if ((piece & box) == piece) return true;
  }
  return false;
}

}  // namespace

LineFrames findFrames(const cv::Mat& grey) {
  const InkPieces pieces(grey);
  LineFrames found;
  // The background, an outline and at least one piece of text.
  if (pieces.count < 3) return found;
  cv::Mat strokes;
  found.aroundLine = frameOf(pieces, widestComponent(pieces.stats), true, strokes);
  if (found.aroundLine) return found;

  found.strokes = cv::Mat::zeros(grey.size(), CV_8U);
  int tallestFrame = 0;
  for (int label = 1; label < pieces.count; ++label) {
    if (!holdsAnotherPiece(pieces.stats, label)) continue;
    const std::optional<Frame> frame = frameOf(pieces, label, false, strokes);
    if (!frame) continue;
    found.aroundWords.push_back(*frame);
    found.strokes |= strokes;
    tallestFrame = std::max(tallestFrame, componentBox(pieces.stats, label).height);
  }
  if (found.aroundWords.empty()) return {};
  // A frame stands taller than the text outside it: a badge is drawn around text of the line's
  // size. A character that encloses another ("回", "国") is no taller than its neighbours.
  cv::Mat outside = pieces.ink.clone();
  for (const Frame& frame : found.aroundWords) outside(frame.inside).setTo(0);
  outside.setTo(0, found.strokes);
  const cv::Rect rest = cv::boundingRect(outside);
  if (!rest.empty() && rest.height >= tallestFrame) return {};
  return found;
}

void paintOverFrames(const LineFrames& frames, cv::Mat& bgr, cv::Mat& grey) {
  if (frames.aroundWords.empty()) return;
  cv::Mat background;
  cv::compare(grey, cv::Scalar(commonestLevel(grey)), background, cv::CMP_EQ);
  bgr.setTo(cv::mean(bgr, background), frames.strokes);
  grey.setTo(cv::mean(grey, background), frames.strokes);
}

cv::Rect lineInsideFrame(const Frame& frame) {
  return lineBoxAroundInk(frame.text - frame.inside.tl(), frame.inside.size()) + frame.inside.tl();
}

bool readsAsFramedCode(const std::string& inside, float insideConfidence) {
  const bool code = std::any_of(inside.begin(), inside.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
  return code && insideConfidence >= kFramedCodeConfidence;
}

bool readsInsideFrame(const std::string& inside, float insideConfidence, const std::string& whole) {
  const bool wholeIsOneCjkCharacter =
      !whole.empty() && kindOf(whole) == GlyphKind::kWideLetter && characterCount(whole) == 1;
  return !wholeIsOneCjkCharacter || readsAsFramedCode(inside, insideConfidence);
}

}  // namespace wintext
