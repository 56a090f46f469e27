// The PP-OCR backend with the installed models on small rendered fixtures (tests/fixtures, made by
// scripts/make-fixtures).

#include "platform/ppocr/ppocr_recognizer.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <unicode/utf8.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ppocr/bgr_picture.h"
#include "platform/ppocr/detector_view.h"
#include "platform/ppocr/model_files.h"
#include "platform/ppocr/text_detector.h"
#include "platform/tesseract/tesseract_recognizer.h"
#include "reading/read.h"
#include "tests/programs/scene.h"
#include "tests/support/fixture_image.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/stderr_capture.h"

namespace wintext {
namespace {

using nlohmann::json;

const RecognitionOptions kAccurate{Level::kAccurate, {"zh-Hans", "en-US"}};

/// One recogniser for the whole suite: the models are loaded once, as in the helper.
PpocrRecognizer& sharedRecognizer() {
  static const std::unique_ptr<PpocrRecognizer> recognizer = makePpocrRecognizer(modelDirectory());
  return *recognizer;
}

ReadOptions optionsFor(double scale, std::optional<RegionList> regions = std::nullopt) {
  return {.scale = scale, .regions = std::move(regions), .recognition = kAccurate, .minScale = 2};
}

json readFixture(const std::string& name, double scale, std::optional<RegionList> regions) {
  Result<json> records =
      read(testing::fixtureImage(name), optionsFor(scale, std::move(regions)), sharedRecognizer());
  if (!records) throw std::runtime_error(records.error().text());
  return *records;
}

/// The box around the pixels of `image` inside `area` (in pixels) that differ from the area's
/// commonest grey level by more than a quarter of the way to full contrast: the ink a reader sees,
/// on a badge as well as on the background.
cv::Rect inkIn(const Image& image, const cv::Rect& area) {
  const cv::Mat rgba(image.height(), image.width(), CV_8UC4,
                     const_cast<std::uint8_t*>(image.rgba().data()));
  cv::Mat grey;
  cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
  const cv::Rect inside = area & cv::Rect(0, 0, image.width(), image.height());
  int histogram[256] = {};
  for (int y = inside.y; y < inside.br().y; ++y) {
    for (int x = inside.x; x < inside.br().x; ++x) ++histogram[grey.at<std::uint8_t>(y, x)];
  }
  const int background = static_cast<int>(std::max_element(histogram, histogram + 256) - histogram);
  cv::Mat distance;
  cv::absdiff(grey(inside), cv::Scalar(background), distance);
  const cv::Rect box = cv::boundingRect(distance > 70);
  return box + inside.tl();
}

/// Checks that a box of the reply (in units of `scale` pixels) lies on the ink inside it: every
/// edge within 2 pixels of the ink's.
void expectOnInk(const Image& image, double scale, const json& box) {
  const cv::Rect2d pixels(box.at("x").get<double>() * scale, box.at("y").get<double>() * scale,
                          box.at("w").get<double>() * scale, box.at("h").get<double>() * scale);
  const cv::Rect around(static_cast<int>(pixels.x) - 3, static_cast<int>(pixels.y) - 3,
                        static_cast<int>(pixels.width) + 7, static_cast<int>(pixels.height) + 7);
  const cv::Rect ink = inkIn(image, around);
  EXPECT_NEAR(pixels.x, ink.x, 2) << box;
  EXPECT_NEAR(pixels.y, ink.y, 2) << box;
  EXPECT_NEAR(pixels.x + pixels.width, ink.br().x, 2) << box;
  EXPECT_NEAR(pixels.y + pixels.height, ink.br().y, 2) << box;
}

std::vector<std::string> textsOf(const json& lines) {
  std::vector<std::string> texts;
  for (const json& line : lines) texts.push_back(line.at("t"));
  return texts;
}

TEST(PpocrRecognizerTest, ReadsFixturesWithLineAndWordBoxesOnTheInk) {
  struct Case {
    std::string image;
    double scale;
    std::vector<std::string> words;
  } cases[] = {
      {"latin.png", 1, {"Open", "Recent", "Files"}},
      {"latin@2x.png", 2, {"Open", "Recent", "Files"}},
      {"chinese.png", 1, {"打开最近的文件"}},
      {"chinese@2x.png", 2, {"打开最近的文件"}},
      {"dark.png", 1, {"Playlist", "-02:14.6"}},
      {"dark@2x.png", 2, {"Playlist", "-02:14.6"}},
      // A date's comma is a word space, a thousands separator none.
      {"figures.png", 1, {"Aug.", "9,", "2024", "at", "12,500", "plays"}},
      {"figures@2x.png", 2, {"Aug.", "9,", "2024", "at", "12,500", "plays"}},
      // The "O" of "Oct" is read as a zero first, with the letter beside it.
      {"lookalikes@2x.png", 2, {"Released", "Oct", "19,", "2008"}},
      // A lone "x" between names: a serif one leaves less than a word gap before "Emrys", and
      // Inter's was read as a multiplication sign, which would end above the baseline.
      {"collaboration.png", 1, {"林晓", "x", "Emrys"}},
      {"collaboration@2x.png", 2, {"林晓", "x", "Emrys"}},
      {"letter-x@2x.png", 2, {"周一帆", "x", "Caspian"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const Image image = testing::fixtureImage(c.image);
    const json records = readFixture(c.image, c.scale, std::nullopt);
    const json& texts = records.at(0).at("texts");
    ASSERT_EQ(texts.size(), 1u) << texts;
    const json& line = texts[0];
    std::string text;
    for (const std::string& word : c.words) text += (text.empty() ? "" : " ") + word;
    EXPECT_EQ(line.at("t"), text);
    EXPECT_GT(line.at("c").get<double>(), 0.8);
    expectOnInk(image, c.scale, line);
    const json words = line.value("words", json::array({line}));
    ASSERT_EQ(words.size(), c.words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (c.words.size() > 1) {
        EXPECT_EQ(words[i].at("t"), c.words[i]);
      }
      expectOnInk(image, c.scale, words[i]);
    }
  }
}

TEST(PpocrRecognizerTest, AWholeWindowGivesEachFieldItsOwnLineInReadingOrder) {
  // Fields far apart on one row stay apart; a two-line field gives two lines; a badge on a filled
  // shape is read like any text; the waveform's bars give no text.
  const std::vector<std::string> expected = {
      "Deck 1", "128.00", "-05:53", "Lost in 东京 Remix 2024", "6A", "Midnight City", "午夜之城"};
  for (const auto& [name, scale] : {std::pair{"window.png", 1.0}, {"window@2x.png", 2.0}}) {
    SCOPED_TRACE(name);
    const json records = readFixture(name, scale, std::nullopt);
    const json& lines = records.at(0).at("texts");
    EXPECT_EQ(textsOf(lines), expected);
    for (const json& line : lines) expectOnInk(testing::fixtureImage(name), scale, line);
    const json& mixed = lines.at(3).at("words");
    EXPECT_EQ(textsOf(mixed), (std::vector<std::string>{"Lost", "in", "东京", "Remix", "2024"}));
  }
}

TEST(PpocrRecognizerTest, ReadsRegionsLikeTheWholeAndSkipsBlankOnes) {
  // mixed.png: a grid line runs down x = 119, at the right edge of the first region; the second
  // holds light text on a blue badge; the third little more than the badge; the fourth is plain
  // background; the fifth a lone Chinese word.
  const json records = readFixture("mixed.png", 1,
                                   RegionList{{0, 34, 120, 28},
                                              {120, 34, 120, 28},
                                              {148, 36, 34, 22},
                                              {200, 64, 40, 30},
                                              {0, 64, 120, 28},
                                              {0, 0, 240, 28}});
  EXPECT_EQ(textsOf(records[0].at("texts")), std::vector<std::string>{"128.00"});
  EXPECT_EQ(textsOf(records[1].at("texts")), std::vector<std::string>{"8A"});
  EXPECT_EQ(textsOf(records[2].at("texts")), std::vector<std::string>{"8A"});
  EXPECT_EQ(records[3].at("texts"), json::array());
  EXPECT_EQ(textsOf(records[4].at("texts")), std::vector<std::string>{"设置"});
  EXPECT_EQ(textsOf(records[5].at("texts")), std::vector<std::string>{"Open Recent 打开最近"});
}

TEST(TextDetectorTest, FindsTheSameLinesWhateverShapeItReadBefore) {
  // With the runtime's layer fusion, a detector that had read one picture size found nothing in
  // pictures of another; each detection must match what a fresh detector finds.
  const std::string path = ModelFiles::in(modelDirectory()).detector;
  auto boxes = [](TextDetector& detector, const cv::Mat& picture) {
    Result<std::vector<cv::Rect>> found = detector.detect(picture);
    if (!found) throw std::runtime_error(found.error().text());
    std::sort(found->begin(), found->end(), [](const cv::Rect& a, const cv::Rect& b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return *found;
  };
  Result<TextDetector> reused = TextDetector::load(path);
  ASSERT_TRUE(reused.ok());
  for (const char* name : {"window.png", "latin@2x.png", "window@2x.png", "window.png"}) {
    SCOPED_TRACE(name);
    Result<TextDetector> fresh = TextDetector::load(path);
    ASSERT_TRUE(fresh.ok());
    const cv::Mat picture = bgrPicture(testing::fixtureImage(name));
    const std::vector<cv::Rect> expected = boxes(*fresh, picture);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(boxes(*reused, picture), expected);
  }
}

/// `image` with `box` (in pixels) painted in one colour.
Image painted(const Image& image, const cv::Rect& box, std::uint8_t grey) {
  std::vector<std::uint8_t> rgba(image.rgba().begin(), image.rgba().end());
  for (int y = box.y; y < box.br().y; ++y) {
    for (int x = box.x; x < box.br().x; ++x) {
      std::uint8_t* pixel = &rgba[4 * (std::size_t(y) * image.width() + x)];
      pixel[0] = pixel[1] = pixel[2] = grey;
    }
  }
  return Image(image.width(), image.height(), std::move(rgba));
}

/// `image` on a larger canvas of its top-left pixel's colour, `offset` pixels in.
Image shifted(const Image& image, const cv::Point& offset) {
  const int width = image.width() + 2 * offset.x, height = image.height() + 2 * offset.y;
  std::vector<std::uint8_t> rgba(4 * std::size_t(width) * height);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = image.rgba()[i % 4];
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(&image.rgba()[4 * std::size_t(y) * image.width()], 4 * image.width(),
                &rgba[4 * (std::size_t(y + offset.y) * width + offset.x)]);
  }
  return Image(width, height, std::move(rgba));
}

TEST(PpocrRecognizerTest, RereadsOnlyTheLinesWhosePixelsChanged) {
  // Each reading must be what a recogniser that remembers nothing reads in the same pixels.
  const std::unique_ptr<PpocrRecognizer> rememberingRecognizer =
      makePpocrRecognizer(modelDirectory());
  const std::unique_ptr<PpocrRecognizer> fresh =
      makePpocrRecognizer(modelDirectory(), PpocrRecognizer::kNoLineMemory);
  PpocrRecognizer& remembering = *rememberingRecognizer;
  auto readBoth = [&](const Image& image) {
    Result<json> expected = read(image, optionsFor(2), *fresh);
    Result<json> records = read(image, optionsFor(2), remembering);
    if (!expected || !records) throw std::runtime_error("reading failed");
    EXPECT_EQ(*records, *expected);
    return *records;
  };
  const Image window = testing::fixtureImage("window@2x.png");
  const json first = readBoth(window);
  const std::size_t lines = first.at(0).at("texts").size();
  ASSERT_EQ(lines, 7u);
  // Every line found is read once, the waveform's too (its reading is then dropped).
  const std::size_t recognized = remembering.linesRecognized();
  ASSERT_GE(recognized, lines);

  readBoth(window);
  EXPECT_EQ(remembering.linesRecognized(), recognized);

  // The clock "-05:53" loses its last digit: its line is read again, the others are reused. (A
  // line found again near the change may come out a pixel larger and be read again too.)
  Result<ObservationList> observations = remembering.recognize(window, kAccurate);
  ASSERT_TRUE(observations.ok());
  const auto clock = observations->at(2)->topCandidates(1).at(0);
  ASSERT_EQ(clock->string(), "-05:53");
  Result<std::optional<NormalizedRect>> digit = clock->boundingBox({5, 6});
  ASSERT_TRUE(digit.ok() && digit->has_value());
  const cv::Rect digitBox(static_cast<int>((*digit)->x * window.width()),
                          static_cast<int>((1 - (*digit)->y - (*digit)->height) * window.height()),
                          static_cast<int>(std::ceil((*digit)->width * window.width())) + 1,
                          static_cast<int>(std::ceil((*digit)->height * window.height())) + 1);
  const Image ticked = painted(window, digitBox, 0x1e);
  const json after = readBoth(ticked);
  EXPECT_GE(remembering.linesRecognized(), recognized + 1);
  EXPECT_LE(remembering.linesRecognized(), recognized + 2);
  const json& before = first.at(0).at("texts");
  const json& now = after.at(0).at("texts");
  ASSERT_EQ(now.size(), lines);
  for (std::size_t i = 0; i < lines; ++i) {
    if (i == 2) {
      EXPECT_EQ(now[i].at("t"), "-05:5");
    } else {
      EXPECT_EQ(now[i], before[i]);
    }
  }

  // The same lines elsewhere in a larger picture are reused and placed where they now are.
  const std::size_t beforeShift = remembering.linesRecognized();
  const json moved = readBoth(shifted(window, {64, 32}));
  EXPECT_EQ(moved.at(0).at("texts").size(), lines);
  EXPECT_LT(remembering.linesRecognized(), beforeShift + recognized);
}

/// `image` with the pixels of `from` copied to `to` (top-left corner).
Image copied(const Image& image, const cv::Rect& from, const cv::Point& to) {
  std::vector<std::uint8_t> rgba(image.rgba().begin(), image.rgba().end());
  for (int y = 0; y < from.height; ++y) {
    std::copy_n(&image.rgba()[4 * (std::size_t(from.y + y) * image.width() + from.x)],
                4 * from.width, &rgba[4 * (std::size_t(to.y + y) * image.width() + to.x)]);
  }
  return Image(image.width(), image.height(), std::move(rgba));
}

/// Expects a poll's records to be a fresh reading's: the same texts and boxes. The detector weighs
/// its features by their averages over all it is shown, so a line found in part of a picture can
/// come out a pixel off from the line found in the whole, and read with a slightly other
/// confidence (given to two decimals).
void expectReadAsAfresh(const json& polled, const json& afresh) {
  auto withoutConfidences = [](json records) {
    for (json& record : records) {
      for (json& line : record.at("texts")) line.erase("c");
    }
    return records;
  };
  EXPECT_EQ(withoutConfidences(polled), withoutConfidences(afresh));
  if (polled.size() != afresh.size()) return;
  for (std::size_t r = 0; r < polled.size(); ++r) {
    const json& lines = polled[r].at("texts");
    const json& freshLines = afresh[r].at("texts");
    for (std::size_t i = 0; i < std::min(lines.size(), freshLines.size()); ++i) {
      EXPECT_NEAR(lines[i].at("c").get<double>(), freshLines[i].at("c").get<double>(), 0.03);
    }
  }
}

/// The pixels of `box` in `image`, grown to whole pixels.
cv::Rect pixelBox(const NormalizedRect& box, const Image& image) {
  const cv::Point topLeft(static_cast<int>(std::floor(box.x * image.width())),
                          static_cast<int>(std::floor((1 - box.y - box.height) * image.height())));
  const cv::Point bottomRight(static_cast<int>(std::ceil((box.x + box.width) * image.width())),
                              static_cast<int>(std::ceil((1 - box.y) * image.height())));
  return cv::Rect(topLeft, bottomRight);
}

TEST(PpocrRecognizerTest, APollFindsLinesOnlyWhereThePictureChangedAndReadsLikeAFreshRecognizer) {
  const std::unique_ptr<PpocrRecognizer> polling = makePpocrRecognizer(modelDirectory());
  const std::unique_ptr<PpocrRecognizer> fresh =
      makePpocrRecognizer(modelDirectory(), PpocrRecognizer::kNoLineMemory);
  const Image window = testing::fixtureImage("window@2x.png");
  Result<ObservationList> lines = fresh->recognize(window, kAccurate);
  ASSERT_TRUE(lines.ok());
  ASSERT_EQ(lines->size(), 7u);
  const cv::Rect clock = pixelBox(lines->at(2)->boundingBox(), window);
  const cv::Rect mixed = pixelBox(lines->at(3)->boundingBox(), window);
  ASSERT_EQ(lines->at(3)->topCandidates(1).at(0)->string(), "Lost in 东京 Remix 2024");
  const std::uint8_t background = window.rgba()[0];

  const cv::Rect deck = pixelBox(lines->at(0)->boundingBox(), window);
  auto wiped = [&](const cv::Rect& box) { return painted(window, box, background); };
  struct Change {
    std::string what;
    Image picture;
    bool inPart;
  };
  const std::vector<Change> changes = {
      {"the clock loses its last digits",
       wiped({clock.x + clock.width / 2, clock.y, clock.width - clock.width / 2, clock.height}),
       true},
      // The rest of the line must be found again with it, not kept as the line it was.
      {"the end of a long line is wiped",
       wiped({mixed.x + mixed.width * 2 / 3, mixed.y, mixed.width - mixed.width * 2 / 3,
              mixed.height}),
       true},
      {"a line appears where there was none",
       copied(window, deck, {window.width() / 2 - deck.width, mixed.y}), true},
      {"most of the window is wiped", wiped({4, 4, window.width() * 3 / 4, window.height() - 8}),
       false},
  };
  ASSERT_TRUE(read(window, optionsFor(2), *polling).ok());
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const Image& changed = change.picture;
    const std::size_t inPart = polling->picturesDetectedInPart();
    Result<json> polled = read(changed, optionsFor(2), *polling);
    Result<json> afresh = read(changed, optionsFor(2), *fresh);
    ASSERT_TRUE(polled.ok() && afresh.ok());
    expectReadAsAfresh(*polled, *afresh);
    EXPECT_EQ(polling->picturesDetectedInPart(), inPart + (change.inPart ? 1 : 0));
    // Back to the window: the changed part is looked at again.
    Result<json> back = read(window, optionsFor(2), *polling);
    Result<json> backAfresh = read(window, optionsFor(2), *fresh);
    ASSERT_TRUE(back.ok() && backAfresh.ok());
    expectReadAsAfresh(*back, *backAfresh);
  }
}

/// How a rendered line looks: its font and size, and whether it sits on a pill (a rounded shape
/// of another colour reaching almost to the picture's edges, as tags are drawn) or inside a thin
/// outline of another colour (a badge, a key cap), square or with rounded corners of `frameRadius`.
struct LineStyle {
  std::string font = "Sans";
  int pixels = 20;
  bool pill = false;
  bool frame = false;
  double frameRadius = 0;
};

/// One line of `text`, light on dark, drawn with 10 px of background around it.
Image renderedLine(const std::string& text, const LineStyle& style = {}) {
  cairo_surface_t* measuring = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(measuring);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(style.font.c_str());
  pango_font_description_set_absolute_size(font, style.pixels * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout, text.c_str(), -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width + 20, height + 20);
  cairo_t* drawing = cairo_create(surface);
  cairo_set_source_rgb(drawing, 0.12, 0.12, 0.12);
  cairo_paint(drawing);
  if (style.pill) {
    const double radius = (height + 12) / 2.0;
    cairo_new_sub_path(drawing);
    cairo_arc(drawing, 4 + radius, 4 + radius, radius, M_PI / 2, 3 * M_PI / 2);
    cairo_arc(drawing, width + 16 - radius, 4 + radius, radius, 3 * M_PI / 2, M_PI / 2);
    cairo_close_path(drawing);
    cairo_set_source_rgb(drawing, 0.85, 0.5, 0.35);
    cairo_fill(drawing);
  }
  if (style.frame) {
    // A 1 px line 4 px in from the picture's edges, on pixel centres.
    const double left = 4.5, top = 4.5, right = width + 15.5, bottom = height + 15.5;
    const double radius = style.frameRadius;
    cairo_new_sub_path(drawing);
    cairo_arc(drawing, right - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(drawing, right - radius, bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(drawing, left + radius, bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(drawing, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(drawing);
    cairo_set_line_width(drawing, 1);
    cairo_set_source_rgb(drawing, 0.55, 0.55, 0.6);
    cairo_stroke(drawing);
  }
  cairo_set_source_rgb(drawing, 0.9, 0.9, 0.9);
  cairo_move_to(drawing, 10, 10);
  pango_cairo_update_layout(drawing, layout);
  pango_cairo_show_layout(drawing, layout);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height + 20; ++y) {
    for (int x = 0; x < width + 20; ++x) {
      const unsigned char* pixel = data + y * stride + 4 * x;  // B, G, R, unused
      rgba.insert(rgba.end(), {pixel[2], pixel[1], pixel[0], 255});
    }
  }
  g_object_unref(layout);
  cairo_destroy(drawing);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_surface_destroy(measuring);
  return Image(width + 20, height + 20, std::move(rgba));
}

/// The edit distance between two byte strings.
std::size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
      diagonal = above;
    }
  }
  return row[b.size()];
}

TEST(PpocrRecognizerTest, ReadsLinesOfAnyLength) {
  const std::vector<std::string> words = {
      "Track",    "4",   "Midnight", "Drive",  "by",      "Mila",  "Novak", "128.00", "BPM",
      "Extended", "Mix", "-",        "Velvet", "Horizon", "03:25", "Warm",  "Up",     "Set"};
  for (int target : {2400, 4750, 9500}) {
    SCOPED_TRACE(target);
    std::string text;
    for (std::size_t i = 0; renderedLine(text).width() < target; ++i) {
      text += (text.empty() ? "" : " ") + words[i % words.size()];
    }
    Result<ObservationList> observations =
        sharedRecognizer().recognize(renderedLine(text), kAccurate);
    ASSERT_TRUE(observations.ok()) << observations.error().text();
    ASSERT_EQ(observations->size(), 1u);
    const std::string read = observations->at(0)->topCandidates(1).at(0)->string();
    EXPECT_LE(editDistance(read, text), text.size() / 100) << read;
  }
}

TEST(PpocrRecognizerTest, WordSpacesHoldOnPillsAndInMonospace) {
  struct Case {
    std::string text;
    LineStyle style;
  } cases[] = {
      // A pill behind the text leaves no ink gap between the words.
      {"Fish & Chips", {"Sans", 28, true}},
      {"Garnet Harbor", {"Sans", 28, true}},
      // Monospace letters stand as far apart as proportional words.
      {"330.03 GB", {"Monospace", 26}},
      {"x3 @ 205 fps", {"Monospace", 26}},
  };
  for (const Case& c : cases) {
    Result<ObservationList> observations =
        sharedRecognizer().recognize(renderedLine(c.text, c.style), kAccurate);
    ASSERT_TRUE(observations.ok()) << observations.error().text();
    ASSERT_EQ(observations->size(), 1u) << c.text;
    EXPECT_EQ(observations->at(0)->topCandidates(1).at(0)->string(), c.text);
  }
}

TEST(PpocrRecognizerTest, BracketsBesideChineseKeepTheFormTheirCellsShow) {
  // Chinese text sets Latin in full-width brackets, which the recogniser reads either way; an
  // ASCII bracket after a typed space stays ASCII.
  for (const std::string text : {"林晓（Aria）", "林晓 (Aria)", "晚风（现场版）", "Aria (Live)"}) {
    for (const int pixels : {16, 24}) {
      Result<ObservationList> observations =
          sharedRecognizer().recognize(renderedLine(text, {"Sans", pixels}), kAccurate);
      ASSERT_TRUE(observations.ok()) << observations.error().text();
      ASSERT_EQ(observations->size(), 1u) << text;
      EXPECT_EQ(observations->at(0)->topCandidates(1).at(0)->string(), text) << pixels;
    }
  }
}

TEST(PpocrRecognizerTest, KeepsBothLettersOfADoubleLAtSmallSizes) {
  // The recogniser gives the two "l"s one run of steps here; their stems stand apart in the ink.
  const struct {
    std::string text;
    LineStyle style;
  } cases[] = {
      {"Skillful", {"Go", 16}},
      {"Lilli Brill", {"Inter", 10}},
      {"Tillfjord Skillful", {"Carlito", 12}},
  };
  for (const auto& c : cases) {
    Result<ObservationList> observations =
        sharedRecognizer().recognize(renderedLine(c.text, c.style), kAccurate);
    ASSERT_TRUE(observations.ok()) << observations.error().text();
    ASSERT_EQ(observations->size(), 1u) << c.text;
    EXPECT_EQ(observations->at(0)->topCandidates(1).at(0)->string(), c.text) << c.style.font;
  }
}

/// A line the models alone read one way and, with Tesseract as their second reader, right.
struct SecondReaderCase {
  std::string text;
  LineStyle style;
  std::string modelsAlone;
};

/// The one line of `text` in `image`, as `recognizer` reads it; each of its characters other than
/// spaces answers a box query with a box of some width.
std::string oneLineRead(TextRecognizer& recognizer, const Image& image) {
  Result<ObservationList> observations = recognizer.recognize(image, kAccurate);
  if (!observations.ok()) {
    ADD_FAILURE() << observations.error().text();
    return "";
  }
  if (observations->size() != 1) {
    ADD_FAILURE() << observations->size() << " lines";
    return "";
  }
  const RecognizedText& text = *observations->at(0)->topCandidates(1).at(0);
  const std::string& string = text.string();
  for (std::int32_t at = 0; at < static_cast<std::int32_t>(string.size());) {
    const std::int32_t begin = at;
    UChar32 codePoint = 0;
    U8_NEXT(string.data(), at, static_cast<std::int32_t>(string.size()), codePoint);
    if (codePoint == ' ') continue;
    Result<std::optional<NormalizedRect>> box =
        text.boundingBox({static_cast<std::size_t>(begin), static_cast<std::size_t>(at)});
    EXPECT_TRUE(box.ok() && box->has_value() && (*box)->width > 0) << string << " at " << begin;
  }
  return string;
}

void expectSecondReaderMends(const std::vector<SecondReaderCase>& cases) {
  const std::unique_ptr<PpocrRecognizer> withSecondReader = makePpocrRecognizer(
      modelDirectory(), PpocrRecognizer::kNoLineMemory, std::make_unique<TesseractRecognizer>());
  for (const SecondReaderCase& c : cases) {
    SCOPED_TRACE(c.text + " in " + c.style.font + " at " + std::to_string(c.style.pixels));
    const Image line = renderedLine(c.text, c.style);
    EXPECT_EQ(oneLineRead(sharedRecognizer(), line), c.modelsAlone);
    EXPECT_EQ(oneLineRead(*withSecondReader, line), c.text);
  }
}

TEST(PpocrRecognizerTest, ASecondReaderNamesTheSignsTheModelsCannot) {
  // The models' character list has no "£" or "€": they read nothing there, or an "f" for the
  // pound sign. Tesseract names them: on ink apart from the number's, on ink that runs into it
  // (a serif "€4"), and under the "f".
  const std::string text = "Price £37.75, was €49.99";
  expectSecondReaderMends({
      {text, {"DejaVu Sans", 12}, "Price 37.75, was 49.99"},
      {text, {"Inter", 20}, "Price 37.75, was 49.99"},
      {text, {"Liberation Serif", 16}, "Price 37.75, was 49.99"},
      {text, {"Go", 14}, "Price f37.75, was 49.99"},
      {text, {"Caladea", 15}, "Price f37.75, was 49.99"},
      // Letters are the models' to read: an "f" before a number that is one stays.
      {"Sheet f1 of 20", {"DejaVu Sans", 12}, "Sheet f1 of 20"},
  });
}

TEST(PpocrRecognizerTest, ASecondReaderCountsTheNarrowLettersTheModelsMiscount) {
  // At small sizes the recogniser gives runs of narrow letters too few or too many time steps;
  // Tesseract, reading the word again, counts them right.
  expectSecondReaderMends({
      {"Ottilie Lilley", {"Go", 10}, "Otilie Lilley"},
      {"Delphine Jilani", {"DejaVu Sans", 15}, "Delphine Jjilani"},
      {"Milliliter Orbit", {"Inter", 10}, "Millliter Orbit"},
      {"Iffley Queue", {"Liberation Sans", 12}, "Ifley Queue"},
      {"Tiltfile (Sketch)", {"Lato", 15}, "Tiltfle (Sketch)"},
      // Words the models read right stay so.
      {"Skillful Lilliput", {"Go", 12}, "Skillful Lilliput"},
      {"Satellite, Glasshouse", {"Liberation Sans", 10}, "Satellite, Glasshouse"},
  });
}

TEST(PpocrRecognizerTest, ASecondReaderSettlesSpacesTheModelsAndTheInkDisagreeOn) {
  // The recogniser read a space here and the ink gap is too narrow for one, or the other way.
  expectSecondReaderMends({
      {"Harbour of Orchid", {"Caladea", 10}, "Harbour ofOrchid"},
      {"Harbour of Orchid", {"Cantarell", 10}, "Harbour ofOrchid"},
      {"Render Jitterbit", {"DejaVu Sans", 13}, "RenderJitterbit"},
      {"Render Jitterbit", {"Lato", 10}, "RenderJitterbit"},
      // Where the two agree, nothing is asked.
      {"Since November", {"Go", 12}, "Since November"},
  });
}

TEST(PpocrRecognizerTest, ReadsCodesInOutlinedBoxesWithoutTheirFrame) {
  struct Case {
    std::string text;
    LineStyle style;
  } cases[] = {
      {"NEW", {"Sans Bold", 13, false, true}}, {"HD", {"Sans Bold", 13, false, true, 3}},
      {"FLAC", {"Sans", 14, false, true}},     {"Ctrl", {"Sans", 16, false, true, 4}},
      {"24-bit", {"Serif", 15, false, true}},
  };
  for (const Case& c : cases) {
    const Image image = renderedLine(c.text, c.style);
    Result<ObservationList> observations = sharedRecognizer().recognize(image, kAccurate);
    ASSERT_TRUE(observations.ok()) << observations.error().text();
    ASSERT_EQ(observations->size(), 1u) << c.text;
    EXPECT_EQ(observations->at(0)->topCandidates(1).at(0)->string(), c.text);
    // The line's box is the text's, inside the frame's strokes.
    const NormalizedRect box = observations->at(0)->boundingBox();
    EXPECT_GT(box.x * image.width(), 5) << c.text;
    EXPECT_LT((box.x + box.width) * image.width(), image.width() - 5) << c.text;
  }
}

/// Reads `fixture`, a 1x list of cells `width` x `height` two to a row, one region per cell, and
/// expects each cell to read as its text in `texts`, in order.
void expectCellsRead(const std::string& fixture, double width, double height,
                     const std::vector<std::string>& texts) {
  RegionList cells;
  for (std::size_t index = 0; index < texts.size(); ++index) {
    cells.push_back({width * (index % 2), height * (index / 2), width, height});
  }
  const json records = readFixture(fixture, 1, cells);
  for (std::size_t index = 0; index < texts.size(); ++index) {
    EXPECT_EQ(textsOf(records.at(index).at("texts")), std::vector<std::string>{texts[index]})
        << fixture << ", cell " << index;
  }
}

TEST(PpocrRecognizerTest, ReadsKeysOnFilledBadgesWithoutTheBadgesEdges) {
  // Each 64x22 cell of a 1x window holds a key on a filled badge nearly the cell's height (see
  // scripts/make-fixtures). Shown the badge's edges, the recogniser read "GB", "3A)", "1B" and
  // nothing at all for "F"; shown its colour up to the picture's edges, it reads them all.
  const std::vector<std::string> keys = {"Eb", "6B", "3A", "Db",  "Dm",
                                         "F",  "5A", "Bb", "C#m", "11B"};
  expectCellsRead("key-badges.png", 64, 22, keys);
}

TEST(PpocrRecognizerTest, ReadsIsWhoseDotTheFontJoinsToTheStem) {
  // Each 96x24 cell of a 1x list holds a word in a font and size that draw "i" as one stroke as
  // tall as an "l", lighter only where the gap would be (see scripts/make-fixtures). Read by the
  // stroke's shape alone, the first five were "fldelity", "Lyrlcs", "detalls", "mllestones" and
  // "Clvll"; the last three hold "l"s, which must stay.
  const std::vector<std::string> words = {"fidelity", "Lyrics", "details", "milestones",
                                          "Civil",    "Skills", "Filter",  "flip"};
  expectCellsRead("joined-dots.png", 96, 24, words);
}

TEST(PpocrRecognizerTest, ReadsAnUnderscoreApartBelowALineWithNoDescender) {
  // Each 128x28 cell of a light 1x list holds a name in a font and size that leave a blank row
  // between the baseline and the underscore (see scripts/make-fixtures). Found by the detector, the
  // line's box ended at the baseline, and all but the last read with a space in its place
  // ("notes 2020.txt"); the last name's descender joins the underscore to the line.
  const std::vector<std::string> names = {"notes_2020.txt", "album_artist", "last_modified",
                                          "total_time",     "state_10.md",  "track_id",
                                          "edit_31.docx",   "jam_03.wav"};
  expectCellsRead("underscores.png", 128, 28, names);
}

TEST(PpocrRecognizerTest, ALoneCharacterThatEnclosesOthersIsNoFrame) {
  // Its outer strokes have a frame's shape around its inner ones ("回" around "口").
  for (const std::string text : {"回", "国"}) {
    for (const int pixels : {20, 28}) {
      Result<ObservationList> observations =
          sharedRecognizer().recognize(renderedLine(text, {"Sans", pixels}), kAccurate);
      ASSERT_TRUE(observations.ok()) << observations.error().text();
      ASSERT_EQ(observations->size(), 1u) << text << " " << pixels;
      EXPECT_EQ(observations->at(0)->topCandidates(1).at(0)->string(), text) << pixels;
    }
  }
}

/// A dark picture of `size` showing each text in 28 px Sans at its position (the top-left corner of
/// its layout box), drawn as the test windows draw their scenes.
Image renderedTexts(const cv::Size& size,
                    const std::vector<std::pair<cv::Point, std::string>>& texts) {
  scene::Scene scene;
  scene.width = size.width;
  scene.height = size.height;
  scene.background = scene::parseColor("#1e1e1e");
  for (const auto& [position, text] : texts) {
    scene::TextItem item;
    item.x = position.x;
    item.y = position.y;
    item.text = text;
    item.size = 28;
    item.color = scene::parseColor("#e0e0e0");
    scene.items.push_back({std::nullopt, item});
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
  cairo_t* cr = cairo_create(surface);
  scene::drawScene(cr, scene, 1);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<std::uint8_t> rgba(4 * std::size_t(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const unsigned char* pixel = data + std::size_t(y) * stride + 4 * x;  // B, G, R, unused
      std::uint8_t* out = &rgba[4 * (std::size_t(y) * size.width + x)];
      out[0] = pixel[2];
      out[1] = pixel[1];
      out[2] = pixel[0];
      out[3] = 255;
    }
  }
  cairo_surface_destroy(surface);
  return Image(size.width, size.height, std::move(rgba));
}

/// Reads `image` and checks that each of `texts` was read as one line of its own, at a character
/// error rate of at most 1%, and nothing else.
void expectEachTextReadOnce(const Image& image, const std::vector<std::string>& texts) {
  Result<ObservationList> observations = sharedRecognizer().recognize(image, kAccurate);
  ASSERT_TRUE(observations.ok()) << observations.error().text();
  std::vector<std::string> read;
  for (const auto& observation : *observations) {
    read.push_back(observation->topCandidates(1).at(0)->string());
  }
  EXPECT_EQ(read.size(), texts.size()) << ::testing::PrintToString(read);
  std::set<std::size_t> matched;
  for (const std::string& text : texts) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < read.size(); ++i) {
      if (editDistance(read[i], text) < editDistance(read[best], text)) best = i;
    }
    ASSERT_FALSE(read.empty());
    EXPECT_LE(editDistance(read[best], text), text.size() / 100)
        << text << " read as " << read[best];
    matched.insert(best);
  }
  EXPECT_EQ(matched.size(), texts.size());
}

TEST(PpocrRecognizerTest, ReadsEveryLineOfAnEightKWindow) {
  // 40 lines of 28 px text spread over a 7680x4320 window: the detector sees it in tiles.
  const std::vector<std::string> titles = {"Midnight Drive",  "Velvet Horizon", "Neon Waves",
                                           "Golden Hour",     "Paper Planes",   "Silver Lining",
                                           "Northern Lights", "Quiet Storm"};
  const std::vector<std::string> artists = {"Mila Novak", "Ana Ruiz",    "Jonas Berg",
                                            "Lena Park",  "Omar Haddad", "Ivy Chen"};
  std::vector<std::pair<cv::Point, std::string>> lines;
  std::vector<std::string> texts;
  for (int i = 0; i < 40; ++i) {
    const std::string text = "Track " + std::to_string(i + 1) + " " + titles[i % titles.size()] +
                             " by " + artists[(i * 5) % artists.size()] + " " +
                             std::to_string(90 + (i * 7) % 50) + ".00 BPM " +
                             std::to_string(1 + i % 9) + ":" + std::to_string(10 + (i * 13) % 50);
    const cv::Point position(60 + (i % 4) * 1900 + (i * 137) % 300,
                             60 + (i / 4) * 425 + (i * 53) % 120);
    lines.emplace_back(position, text);
    texts.push_back(text);
  }
  expectEachTextReadOnce(renderedTexts({7680, 4320}, lines), texts);
}

TEST(PpocrRecognizerTest, LinesAcrossTheDetectorsTileSeamsAndAtTheCornersAreReadOnce) {
  const cv::Size size(4000, 2600);
  const DetectorView view = detectorView(size);
  // Tiles side by side and above one another.
  ASSERT_LT(view.tiles[0].kept.br().x, view.canvas.width);
  ASSERT_LT(view.tiles[0].kept.br().y, view.canvas.height);
  // Where the tiles' kept parts meet, in the picture's pixels.
  const int seamX =
      static_cast<int>((view.tiles[0].kept.br().x - DetectorView::kMargin) / view.scale);
  const int seamY =
      static_cast<int>((view.tiles[0].kept.br().y - DetectorView::kMargin) / view.scale);
  const std::vector<std::pair<cv::Point, std::string>> lines = {
      // Across the seam between the tiles side by side, and between those above and below.
      {{seamX - 300, 400}, "Velvet Horizon by Mila Novak 124.50 BPM"},
      {{seamX + 1100, seamY - 20}, "Northern Lights Extended Mix 03:25"},
      // Across both at once.
      {{seamX - 250, seamY - 18}, "Paper Planes Warm Up Set 118.00"},
      // A short word inside the overlap, which both tiles see whole.
      {{seamX - 30, 1900}, "Mix"},
      // At the top-left and bottom-right corners.
      {{0, 0}, "Golden Hour 02:14"},
      {{size.width - 250, size.height - 36}, "Quiet Storm"},
  };
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.second);
  expectEachTextReadOnce(renderedTexts(size, lines), texts);
}

TEST(PpocrRecognizerTest, ReadsSimplifiedChineseAndEnglishInAnySpelling) {
  struct Case {
    std::vector<std::string> languages;
    bool read;
  } cases[] = {
      {{"zh-Hans", "en-US"}, true},
      {{"en"}, true},
      {{"EN_gb", "zh_CN", "zh"}, true},
      {{"zh-Hant"}, false},
      {{"zh-TW"}, false},
      {{"en-US", "de"}, false},
      {{"ja"}, false},
      {{"xx"}, false},
      {{}, false},
      {{"eng"}, false},
      {{"-en"}, false},
  };
  // Asking reads no model: a recogniser on a folder with none answers all the same.
  const std::unique_ptr<PpocrRecognizer> recognizer = makePpocrRecognizer("/nonexistent");
  for (const Case& c : cases) {
    EXPECT_EQ(recognizer->readsLanguages(c.languages), c.read)
        << ::testing::PrintToString(c.languages);
  }
}

void copy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

/// Dates the file at `path` an hour back.
void age(const std::string& path) {
  std::filesystem::last_write_time(path,
                                   std::filesystem::last_write_time(path) - std::chrono::hours(1));
}

void write(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

TEST(PpocrRecognizerTest, MissingOrDamagedModelsFailWithTheFileAndTheRemedy) {
  const ModelFiles installed = ModelFiles::in(modelDirectory());
  testing::ScratchDirectory scratch;
  const ModelFiles files = ModelFiles::in(scratch.path().string());
  const std::string remedy = " (scripts/install-models installs the models";
  struct Case {
    std::function<void()> arrange;
    std::string description;
  } cases[] = {
      {[] {}, "recognizer: missing model file " + files.detector + remedy + ")"},
      {[&] { write(files.detector, "not a graph"); },
       "recognizer: cannot use the model file " + files.detector +
           ": not a detection graph this build can load" + remedy + " again)"},
      {[&] { copy(installed.detector, files.detector); },
       "recognizer: missing model file " + files.characters + remedy + ")"},
      {[&] { write(files.characters, ""); }, "recognizer: cannot use the model file " +
                                                 files.characters + ": no characters read" +
                                                 remedy + " again)"},
      {[&] {
         write(files.characters, "a\nb\n");
         copy(installed.recognizer, files.recognizer);
       },
       "recognizer: cannot use the model file " + files.recognizer +
           ": its output does not match the character list" + remedy + " again)"},
      {[&] {
         copy(installed.characters, files.characters);
         copy(WINTEXT_SOURCE_DIR "/tests/fixtures/scores-without-softmax.onnx", files.recognizer);
       },
       "recognizer: cannot use the model file " + files.recognizer +
           ": it was converted for an older reader" + remedy + " again)"},
  };
  const Image image = testing::fixtureImage("latin.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    c.arrange();
    // The runtime warns about some graphs (the last one's unused initializer) as it loads them.
    const testing::StderrCapture stderrCapture;
    const std::unique_ptr<PpocrRecognizer> recognizer =
        makePpocrRecognizer(scratch.path().string());
    Result<ObservationList> observations = recognizer->recognize(image, kAccurate);
    ASSERT_FALSE(observations.ok());
    EXPECT_EQ(observations.error(), Error::failure(c.description));
    EXPECT_EQ(stderrCapture.text(), "");
  }
  // Once the files are right, the same recogniser reads.
  copy(installed.recognizer, files.recognizer);
  const std::unique_ptr<PpocrRecognizer> recognizer = makePpocrRecognizer(scratch.path().string());
  Result<ObservationList> observations = recognizer->recognize(image, kAccurate);
  ASSERT_TRUE(observations.ok()) << observations.error().text();
  EXPECT_EQ(observations->size(), 1u);
}

TEST(PpocrRecognizerTest, ReadsFromTheOptimizedCopiesAndFallsBackToTheOriginals) {
  const ModelFiles installed = ModelFiles::in(modelDirectory());
  for (const std::string& graph : {installed.detector, installed.recognizer}) {
    ASSERT_TRUE(std::filesystem::exists(optimizedGraphPath(graph)))
        << "scripts/install-models saves " << optimizedGraphPath(graph);
  }
  testing::ScratchDirectory scratch;
  const ModelFiles files = ModelFiles::in(scratch.path().string());
  const Image image = testing::fixtureImage("window@2x.png");
  Result<json> expected = read(image, optionsFor(2), sharedRecognizer());
  ASSERT_TRUE(expected.ok()) << expected.error().text();
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"the originals alone",
       [&] {
         copy(installed.detector, files.detector);
         copy(installed.recognizer, files.recognizer);
         copy(installed.characters, files.characters);
       }},
      // A damaged original does not matter while its copy loads: the copy is what is read.
      {"the copies",
       [&] {
         copy(optimizedGraphPath(installed.detector), optimizedGraphPath(files.detector));
         copy(optimizedGraphPath(installed.recognizer), optimizedGraphPath(files.recognizer));
         write(files.detector, "not a graph");
         write(files.recognizer, "not a graph");
         age(files.detector);
         age(files.recognizer);
       }},
      {"damaged copies",
       [&] {
         copy(installed.detector, files.detector);
         copy(installed.recognizer, files.recognizer);
         write(optimizedGraphPath(files.detector), "not a graph");
         write(optimizedGraphPath(files.recognizer), "");
       }},
      // Originals replaced since their copies were saved: the copies (swapped here, so that
      // reading from them would fail) are stale and left alone.
      {"copies older than their originals",
       [&] {
         copy(optimizedGraphPath(installed.recognizer), optimizedGraphPath(files.detector));
         copy(optimizedGraphPath(installed.detector), optimizedGraphPath(files.recognizer));
         age(optimizedGraphPath(files.detector));
         age(optimizedGraphPath(files.recognizer));
         copy(installed.detector, files.detector);
         copy(installed.recognizer, files.recognizer);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const testing::StderrCapture stderrCapture;
    const std::unique_ptr<PpocrRecognizer> recognizer =
        makePpocrRecognizer(scratch.path().string());
    Result<json> records = read(image, optionsFor(2), *recognizer);
    ASSERT_TRUE(records.ok()) << records.error().text();
    EXPECT_EQ(*records, *expected);
    EXPECT_EQ(stderrCapture.text(), "");
  }
}

}  // namespace
}  // namespace wintext
