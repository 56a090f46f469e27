/*
 * Draws small line pictures with OpenCV and checks what the frame finder makes of them, then
 * checks the choice between two readings on strings given directly, with no recogniser run. Text
 * is drawn first and copied, and the outline goes on one copy only, so the other copy is the
 * expected picture wherever pixels are compared. Shapes that merely resemble a frame must give no
 * frame around the line. The coordinates carry the cases: moving an outline or a word by a few
 * pixels can bring it to an edge or join the two, which turns one case into another.
 */
#include "platform/ppocr/frame_finding.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <string>

namespace wintext {
namespace {

/// Line pictures as a badge's or a key cap's are cut: a short code with a few pixels of
/// background around its outline.
const cv::Size kPicture(64, 28);
// Covers columns 4 to 59 and rows 3 to 24 of the 64 by 28 picture, which leaves 4 columns and 3
// rows of background on either side. A frame around the whole line needs that margin, since it may
// reach none of the picture's edges.
const cv::Rect kOutline(4, 3, 56, 22);

/// Draws on a picture whose text is already there.
using Drawing = std::function<void(cv::Mat&)>;

/// `text` in Hershey's simplex face, anti-aliased, its baseline at 19: inside kOutline with a gap
/// all round.
void drawText(cv::Mat& picture, const std::string& text, int level) {
  // The baseline leaves room even for the 3-pixel square frame: its hole ends at row 21, and the
  // pixel of thickening in frameOf leaves the inside ending at row 20.
  cv::putText(picture, text, cv::Point(12, 19), cv::FONT_HERSHEY_SIMPLEX, 0.42, cv::Scalar(level),
              1, cv::LINE_AA);
}

/// A square outline of `thickness` pixels inside `box`, exactly on its pixels.
Drawing squareFrame(int thickness, int level, const cv::Rect& box = kOutline) {
  // Captured by copy, `box` included although it is a reference here, because the drawing is run
  // after this function has returned.
  return [=](cv::Mat& picture) {
    cv::Mat outline(picture.size(), CV_8U, cv::Scalar(0));
    outline(box).setTo(255);
    // The ring is what the box has beyond this hole: at thickness 1 that is 56 * 22 - 54 * 20 =
    // 152 pixels, well under the 5 * 2 * (56 + 22) = 780 that thinOutline allows.
    const cv::Rect hole(box.x + thickness, box.y + thickness, box.width - 2 * thickness,
                        box.height - 2 * thickness);
    outline(hole).setTo(0);
    picture.setTo(cv::Scalar(level), outline);
  };
}

/// An outline of `thickness` pixels with rounded corners of `radius` along kOutline's edges,
/// anti-aliased as a renderer does it: drawn 4 times as large and shrunk, each pixel taking the
/// share of it the stroke covers.
Drawing roundedFrame(double thickness, int radius, int level) {
  return [=](cv::Mat& picture) {
    constexpr int kZoom = 4;
    const cv::Rect box(kOutline.tl() * kZoom, kOutline.size() * kZoom);
    const int r = radius * kZoom;
    cv::Mat outer(picture.size() * kZoom, CV_8U, cv::Scalar(0));
    // Two overlapping bars make a cross and a disc fills each corner. The right and lower centres
    // take one pixel more off because br() lies just past the last pixel, so the discs end exactly
    // on the box's edge.
    auto roundedBox = [&](cv::Mat& mask, const cv::Rect& b, int corner, int value) {
      mask(cv::Rect(b.x + corner, b.y, b.width - 2 * corner, b.height)).setTo(value);
      mask(cv::Rect(b.x, b.y + corner, b.width, b.height - 2 * corner)).setTo(value);
      for (const cv::Point centre :
           {cv::Point(b.x + corner, b.y + corner), cv::Point(b.br().x - corner - 1, b.y + corner),
            cv::Point(b.x + corner, b.br().y - corner - 1),
            cv::Point(b.br().x - corner - 1, b.br().y - corner - 1)}) {
        cv::circle(mask, centre, corner, cv::Scalar(value), cv::FILLED);
      }
    };
    roundedBox(outer, box, r, 255);
    // In enlarged pixels, so thickness has a resolution of a quarter pixel: 1.5 gives 6, which
    // after shrinking is one fully covered pixel and one half covered.
    const int inset = static_cast<int>(thickness * kZoom);
    // Clearing a smaller rounded box leaves the ring. Its radius shrinks by the stroke's
    // thickness, which keeps the stroke equally thick round the corners: radius 6 at thickness 1.5
    // gives 24 outside and 18 inside.
    roundedBox(
        outer,
        cv::Rect(box.x + inset, box.y + inset, box.width - 2 * inset, box.height - 2 * inset),
        std::max(0, r - inset), 0);
    cv::Mat coverage;
    cv::resize(outer, coverage, picture.size(), 0, 0, cv::INTER_AREA);
    for (int y = 0; y < picture.rows; ++y) {
      for (int x = 0; x < picture.cols; ++x) {
        const double share = coverage.at<std::uint8_t>(y, x) / 255.0;
        std::uint8_t& pixel = picture.at<std::uint8_t>(y, x);
        // A half covered pixel between background 30 and stroke 160 becomes about 95. Where the
        // share is 0 the pixel keeps its value exactly, which the comparison with the unframed
        // picture relies on.
        pixel = cv::saturate_cast<std::uint8_t>(pixel * (1 - share) + level * share);
      }
    }
  };
}

// Cases fill this by position, so the order of the fields matters. An empty `extra` leaves the
// picture as plain text.
struct Scene {
  int background = 250;
  int text = 30;
  Drawing extra;
};

/// The picture of `scene` with its text, and the same picture without `extra`.
std::pair<cv::Mat, cv::Mat> drawn(const Scene& scene, const std::string& text = "NEW") {
  cv::Mat plain(kPicture, CV_8U, cv::Scalar(scene.background));
  drawText(plain, text, scene.text);
  // A deep copy: assigning the Mat would share its pixels, and `extra` would then draw on the
  // plain picture too.
  cv::Mat picture = plain.clone();
  if (scene.extra) scene.extra(picture);
  return {picture, plain};
}

TEST(FrameFinding, ShowsOnlyTheTextInsideAnOutline) {
  struct Case {
    const char* name;
    Scene scene;
  } cases[] = {
      {"1 px square", {250, 30, squareFrame(1, 30)}},
      {"2 px square", {250, 30, squareFrame(2, 30)}},
      {"3 px square", {250, 30, squareFrame(3, 30)}},
      {"light on dark", {30, 230, squareFrame(1, 230)}},
      {"a faint outline around dark text", {250, 20, squareFrame(1, 190)}},
      {"an outline of another colour than the text", {40, 240, squareFrame(2, 120)}},
      {"rounded, anti-aliased, 1 px", {250, 30, roundedFrame(1, 4, 30)}},
      {"rounded, anti-aliased, 1.5 px", {30, 220, roundedFrame(1.5, 6, 160)}},
      {"rounded, anti-aliased, 2.5 px", {250, 30, roundedFrame(2.5, 5, 60)}},
      {"a corner pixel missing",
       {250, 30,
        [](cv::Mat& picture) {
          squareFrame(1, 30)(picture);
          // Clears the pixel beside the corner, with the scene's own background level. The outline
          // stays one piece by way of its other sides, and thickening by one pixel from both ends
          // closes the break.
          picture.at<std::uint8_t>(kOutline.y, kOutline.x + 1) = 250;
        }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [picture, plain] = drawn(c.scene);
    const std::optional<Frame> frame = findFrames(picture).aroundLine;
    ASSERT_TRUE(frame.has_value());
    const cv::Rect shown = lineInsideFrame(*frame);
    // What the recogniser is shown holds no pixel of the outline and all of the text.
    EXPECT_EQ(cv::countNonZero(picture(shown) != plain(shown)), 0) << shown;
    cv::Mat textInk;
    cv::absdiff(plain, cv::Scalar(c.scene.background), textInk);
    // Counts every pixel the text changed, even the faintest anti-aliased one, so this box can be
    // larger than the ink box findFrames works from; the margins of lineInsideFrame have to cover
    // the difference.
    const cv::Rect text = cv::boundingRect(textInk > 0);
    EXPECT_EQ(text & shown, text) << shown;
    EXPECT_EQ(frame->text & frame->inside, frame->text);
  }
}

// Each case fails a different condition or combination of them, and most must yield no frame
// around a word either, since findFrames tries that after the whole line.
TEST(FrameFinding, LeavesTextThatIsNotFramedAsItIs) {
  const int ink = 30;
  const cv::Scalar colour(ink);
  struct Case {
    const char* name;
    Scene scene;
    std::string text = "NEW";
    /// Frames around single words: a frame with ink beside it is one.
    std::size_t aroundWords = 0;
  } cases[] = {
      {"plain text", {}},
      {"underlined text",
       {250, ink,
        [&](cv::Mat& picture) {
          // Runs below the baseline at 19, so its one-row box holds no letter's box and it is
          // passed over as a frame around a word.
          cv::line(picture, {10, 22}, {52, 22}, colour, 1);
        }}},
      {"text between two vertical rules",
       {250, ink,
        [&](cv::Mat& picture) {
          cv::line(picture, {5, 3}, {5, 24}, colour, 1);
          cv::line(picture, {58, 3}, {58, 24}, colour, 1);
        }}},
      {"an outline open at the top",
       {250, ink,
        [&](cv::Mat& picture) {
          squareFrame(1, ink)(picture);
          // Erases columns 20 to 40 of the top side. Thickening closes one pixel at each end, so
          // 19 stay open and the flood from outside fills the inside.
          cv::line(picture, {20, kOutline.y}, {40, kOutline.y}, cv::Scalar(250), 1);
        }}},
      {"a cell whose borders are the picture's edges",
       {250, ink,
        [&](cv::Mat& picture) {
          cv::rectangle(picture, cv::Rect(cv::Point(0, 0), kPicture), colour, 1);
        }}},
      {"text touching its outline",
       {250, ink,
        [&](cv::Mat& picture) {
          squareFrame(1, ink)(picture);
          // Carries the outline to the text at column 14, making them one piece whose thickened
          // walls cut into the inside, which is then no longer convex enough.
          cv::line(picture, {kOutline.x, 14}, {14, 14}, colour, 1);
        }}},
      {"ink outside the outline",
       {250, ink,
        [&](cv::Mat& picture) {
          cv::Mat inner = picture(cv::Rect(0, 0, 50, kPicture.height));
          cv::rectangle(inner, cv::Rect(4, 3, 42, 22), colour, 1);
          // This ink rules out a frame around the whole line, but it is shorter than the 22-row
          // outline, so the outline still counts as a frame around a word.
          cv::line(picture, {54, 8}, {54, 18}, colour, 2);
        }},
       "HD",
       1},
      {"a filled pill",
       {250, 245,
        [&](cv::Mat& picture) {
          cv::Mat pill(picture.size(), CV_8U, cv::Scalar(0));
          cv::rectangle(pill, kOutline, cv::Scalar(255), cv::FILLED);
          cv::Mat text;
          // The text is found again by its level, 245 against 250, and this has to happen before
          // the pill is painted over it.
          cv::compare(picture, cv::Scalar(250), text, cv::CMP_NE);
          picture.setTo(cv::Scalar(90), pill);
          picture.setTo(cv::Scalar(245), text);
        }}},
      {"a border too thick for a stroke", {250, ink, squareFrame(7, ink, {1, 1, 62, 26})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineFrames frames = findFrames(drawn(c.scene, c.text).first);
    EXPECT_EQ(frames.aroundLine, std::nullopt);
    EXPECT_EQ(frames.aroundWords.size(), c.aroundWords);
  }

  // A box around two lines of text.
  cv::Mat twoLines(40, 64, CV_8U, cv::Scalar(250));
  // The inside is a proper rectangle here; the empty rows between the two words make oneLine
  // refuse it, for the line and for a word alike.
  cv::rectangle(twoLines, cv::Rect(3, 2, 58, 36), colour, 1);
  cv::putText(twoLines, "NEW", {12, 17}, cv::FONT_HERSHEY_SIMPLEX, 0.42, colour, 1, cv::LINE_AA);
  cv::putText(twoLines, "HD", {12, 32}, cv::FONT_HERSHEY_SIMPLEX, 0.42, colour, 1, cv::LINE_AA);
  EXPECT_EQ(findFrames(twoLines).aroundLine, std::nullopt);
  EXPECT_TRUE(findFrames(twoLines).aroundWords.empty());
}

TEST(FrameFinding, FramesAroundSingleWordsArePaintedOver) {
  const cv::Size size(150, 28);
  const cv::Scalar ink(30);
  auto text = [&](cv::Mat& picture, const std::string& word, int x) {
    cv::putText(picture, word, {x, 19}, cv::FONT_HERSHEY_SIMPLEX, 0.42, ink, 1, cv::LINE_AA);
  };
  auto box = [&](const cv::Rect& outline) {
    return [=](cv::Mat& picture) { squareFrame(1, 30, outline)(picture); };
  };
  struct Case {
    const char* name;
    std::function<void(cv::Mat&)> words;
    std::function<void(cv::Mat&)> frames;
    std::size_t found;
  } cases[] = {
      {"two badges side by side",
       [&](cv::Mat& p) {
         text(p, "LP", 10);
         text(p, "HD", 50);
       },
       [&](cv::Mat& p) {
         box({4, 3, 36, 22})(p);
         box({44, 3, 36, 22})(p);
       },
       2},
      {"a badge after a word",
       [&](cv::Mat& p) {
         cv::putText(p, "Track", {4, 18}, cv::FONT_HERSHEY_SIMPLEX, 0.35, ink, 1, cv::LINE_AA);
         text(p, "NEW", 60);
       },
       [&](cv::Mat& p) {
         box({54, 3, 44, 22})(p);
       },
       1},
      {"badges whose outlines the picture's top edge cuts along",
       [&](cv::Mat& p) {
         text(p, "EP", 10);
         text(p, "4K", 50);
       },
       [&](cv::Mat& p) {
         box({4, 0, 36, 25})(p);
         box({44, 0, 36, 25})(p);
       },
       2},
      {"a cell bordered along the picture's edges", [&](cv::Mat& p) { text(p, "NEW", 10); },
       [&](cv::Mat& p) {
         box({0, 0, 150, 28})(p);
       },
       0},
      {"an outline as tall as the text beside it: a character enclosing another",
       [&](cv::Mat& p) {
         cv::rectangle(p, cv::Rect(60, 12, 4, 4), ink, cv::FILLED);
         cv::rectangle(p, cv::Rect(76, 4, 12, 20), ink, cv::FILLED);
       },
       [&](cv::Mat& p) {
         // The outline and the block beside it are both 20 rows tall, the limit case: findFrames
         // drops its frames when the remaining ink is at least as tall as the tallest of them.
         box({54, 4, 16, 20})(p);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat plain(size, CV_8U, cv::Scalar(250));
    c.words(plain);
    cv::Mat grey = plain.clone();
    c.frames(grey);
    const LineFrames frames = findFrames(grey);
    EXPECT_EQ(frames.aroundLine, std::nullopt);
    EXPECT_EQ(frames.aroundWords.size(), c.found);
    cv::Mat bgr;
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
    paintOverFrames(frames, bgr, grey);
    // With no frame found nothing is painted over, so the drawn outline remains and the picture
    // cannot equal the plain one.
    if (c.found == 0) continue;
    // Exact equality holds because the background is a uniform 250, whose mean is 250 again, and
    // the strokes mask covers just the pixels the outlines were drawn on.
    EXPECT_EQ(cv::countNonZero(grey != plain), 0);
    cv::Mat blue;
    // One channel is enough, as the conversion from grey gave all three the same values.
    cv::extractChannel(bgr, blue, 0);
    EXPECT_EQ(cv::countNonZero(blue != plain), 0);
  }
}

TEST(FrameFinding, TheInsideOfAFrameIsReadUnlessTheWholeIsOneEnclosingCharacter) {
  const struct {
    std::string inside;
    float confidence;
    std::string whole;
    bool insideWins;
  } cases[] = {
      // Badges: the frame read as brackets, as nothing, or with the code as one CJK character.
      {"NEW", 0.99F, "[NEW", true},
      {"4K", 0.95F, "", true},
      {"HD", 0.97F, "周", true},
      {"E", 0.93F, "回", true},
      {"会员", 0.9F, "[会员]", true},
      // An enclosing character alone: its inner strokes read as another character, as nothing,
      // or as an unsure letter.
      {"玉", 0.99F, "国", false},
      {"", 0.0F, "回", false},
      {"D", 0.47F, "回", false},
      {"□", 0.93F, "回", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readsInsideFrame(c.inside, c.confidence, c.whole), c.insideWins) << c.inside;
  }
}

}  // namespace
}  // namespace wintext
