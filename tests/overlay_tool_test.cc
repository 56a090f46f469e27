// wintext-overlay through the real binary: pictures of image files and of windows on a private X
// server, the replies it prints beside them, and its errors.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/image.h"
#include "overlay/overlay_picture.h"
#include "platform/image_functions.h"
#include "tests/support/run_process.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/xvfb.h"

namespace wintext {
namespace {

using json = nlohmann::json;
using testing::ProcessOutcome;
using testing::programPath;
using testing::runProcess;
using testing::ScratchDirectory;
using testing::sourceFile;
using testing::TestWindow;
using testing::XvfbServer;

// In units, not pixels: the picture is 360 x 150 units, and the last region ends at 350, 146.
const char* const kPlayerRegions =
    "[[10,40,200,22],[10,64,200,20],[10,90,100,22],[110,90,80,22],[215,90,40,22],[10,124,340,22]]";
// In points from the window's top left corner. The order matters, as the texts expected below
// follow it.
const char* const kWindowRegions =
    "[[10,10,300,36],[10,50,360,36],[590,10,150,36],[590,50,150,36]]";

// Runs the tool with empty input. An environment entry without a value removes that variable for
// the child, which is how a test takes DISPLAY away.
ProcessOutcome runOverlay(const std::vector<std::string>& options,
                          std::map<std::string, std::optional<std::string>> environment = {}) {
  std::vector<std::string> arguments = {programPath("wintext-overlay")};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return runProcess({.arguments = arguments, .input = "", .environment = std::move(environment)});
}

// Gives the colour as 0xRRGGBB and drops alpha. The position is not checked, so callers must keep
// x and y inside the image.
std::uint32_t colourAt(const Image& image, int x, int y) {
  // Four bytes a pixel, row by row: in an image 360 wide, the pixel at 2, 1 starts at byte (360 +
  // 2) * 4 = 1448.
  const std::uint8_t* p = &image.rgba()[(static_cast<std::size_t>(y) * image.width() + x) * 4];
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}

/// A box's outline as drawn: its outermost pixels.
struct Outline {
  // All four are inclusive: right and bottom are the last pixels drawn, not the ones after.
  int left, top, right, bottom;
  std::uint32_t colour;

  // Rounds both edges instead of the size. With x = 10.4 and w = 20.3 the left is 10 and the right
  // is round(30.7) - 1 = 30. The maximum keeps a box of no width one pixel wide, where the right
  // would otherwise be 9.
  static Outline of(double x, double y, double w, double h, std::uint32_t colour) {
    const int left = static_cast<int>(std::round(x));
    const int top = static_cast<int>(std::round(y));
    return {left, top, std::max(left, static_cast<int>(std::round(x + w)) - 1),
            std::max(top, static_cast<int>(std::round(y + h)) - 1), colour};
  }
  // True only on the one pixel wide frame. A point in the interior is not covered, so a smaller
  // box inside keeps its own colour in the check.
  bool covers(int x, int y) const {
    const bool inside = x >= left && x <= right && y >= top && y <= bottom;
    return inside && (x == left || x == right || y == top || y == bottom);
  }
};

/// Every outline a reply's regions give, in the order they are drawn (words, lines, regions).
std::vector<Outline> outlinesOf(const json& regions) {
  // Kept apart while the regions are walked, since the drawing order goes by kind across the whole
  // picture and not region by region.
  std::vector<Outline> words, lines, rects;
  for (const json& region : regions) {
    const json& r = region["rect"];
    rects.push_back(Outline::of(r[0], r[1], r[2], r[3], kRegionColour));
    for (const json& text : region["texts"]) {
      lines.push_back(Outline::of(text["x"], text["y"], text["w"], text["h"], kLineColour));
      // A line without "words" gives just its own box.
      for (const json& word : text.value("words", json::array())) {
        words.push_back(Outline::of(word["x"], word["y"], word["w"], word["h"], kWordColour));
      }
    }
  }
  // The order of these joins is what checkOutlines relies on: where outlines cross, the later one
  // in the list is the colour expected. Changing it breaks the comparison at crossings.
  std::vector<Outline> all = words;
  all.insert(all.end(), lines.begin(), lines.end());
  all.insert(all.end(), rects.begin(), rects.end());
  return all;
}

/// Checks the middle of each outline's right and bottom edge in `picture` against the colour of
/// the outline drawn last there. Places where labels may sit (along the top and left edges, and
/// around the corner where a region's number goes) are passed over. Returns the places checked.
int checkOutlines(const Image& picture, const json& regions, int unitHeight) {
  const std::vector<Outline> outlines = outlinesOf(regions);
  // Tells whether a label may hide the place. The fixed margin at the left and top also keeps out
  // negative coordinates, which colourAt could not take.
  auto underLabel = [&](int x, int y) {
    if (x < 32 || y < 16) return true;
    for (const Outline& outline : outlines) {
      // Only regions carry a number, so word and line boxes have no corner to avoid.
      if (outline.colour != kRegionColour) continue;
      // For the window region at 590, 10 this passes over x from 588 to 620 and y from -8 to 28.
      if (x >= outline.left - 2 && x <= outline.left + 30 && y >= outline.top - 18 &&
          y <= outline.top + 18) {
        return true;
      }
    }
    return false;
  };
  int checked = 0;
  for (const Outline& outline : outlines) {
    // The right and bottom edges are used because labels sit along the top and left ones.
    const std::pair<int, int> places[] = {{outline.right, (outline.top + outline.bottom) / 2},
                                          {(outline.left + outline.right) / 2, outline.bottom}};
    for (const auto& [x, y] : places) {
      // An outline may reach past the picture, and from unitHeight down the legend begins. Neither
      // place holds an outline's colour.
      if (underLabel(x, y) || x >= picture.width() || y >= unitHeight) continue;
      // The zero never survives the loop, because the outline being checked covers its own place.
      std::uint32_t expected = 0;
      for (const Outline& other : outlines) {
        // No break here: the last outline that covers the place has to win, as it was painted over
        // the others.
        if (other.covers(x, y)) expected = other.colour;
      }
      EXPECT_EQ(colourAt(picture, x, y), expected) << "at " << x << "," << y;
      // Callers require a minimum count. Without it, a reply with no boxes, or one whose places
      // were all passed over, would succeed with nothing compared.
      ++checked;
    }
  }
  return checked;
}

TEST(OverlayTool, ImagePictureShowsTheImageModesReply) {
  ScratchDirectory scratch;
  const std::string out = scratch.file("player.png");
  ProcessOutcome overlay =
      runOverlay({"--image", sourceFile("examples/player.png"), "--regions", kPlayerRegions, out});
  EXPECT_EQ(overlay.err, "");
  ASSERT_EQ(overlay.exitStatus, 0);
  ASSERT_EQ(overlay.out.back(), '\n');
  const json reply = json::parse(overlay.out);

  // The helper reads the same file with the same regions, and its reply is the reference for what
  // the tool prints.
  ProcessOutcome helper =
      runProcess({.arguments = {programPath("wintext"), "--image",
                                sourceFile("examples/player.png"), "--regions", kPlayerRegions}});
  const json helperReply = json::parse(helper.out);
  // Only the regions are compared by value, since timings differ from run to run. The equal number
  // of keys guards the rest of the reply.
  EXPECT_EQ(reply["regions"], helperReply["regions"]);
  EXPECT_EQ(reply.size(), helperReply.size());
  EXPECT_EQ(reply["regions"][0]["texts"][0]["t"], "Now Playing 正在播放");

  // examples/player.png is 720 x 300 pixels at 2 pixels per unit.
  const std::optional<Image> picture = readImageFile(out);
  ASSERT_TRUE(picture);
  // One picture pixel per unit: 720 / 2 = 360 wide and 300 / 2 = 150 high, with the legend added
  // below.
  EXPECT_EQ(picture->width(), 360);
  EXPECT_EQ(picture->height(), 150 + kLegendHeight);
  EXPECT_GE(checkOutlines(*picture, reply["regions"], 150), 20);
}

// Flattens a reply to its line texts, region by region, so that one comparison checks content,
// number and order.
std::vector<std::string> texts(const json& reply) {
  std::vector<std::string> texts;
  for (const json& region : reply["regions"]) {
    for (const json& text : region["texts"]) texts.push_back(text["t"]);
  }
  return texts;
}

TEST(OverlayTool, WindowPicturesHaveTheWindowsSizeAndReadLikeTheHelper) {
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  TestWindow::Options options;
  options.className = "Player";
  options.geometry = "800x500+40+30";
  options.scenePath = sourceFile("examples/player-window.json");
  server.startWindow(options);
  ScratchDirectory scratch;

  // Without regions the tool only takes the picture: nothing is read, so standard output stays
  // empty. The owner is given in lower case here and as "Player" below.
  ProcessOutcome snapshot = runOverlay({"--window", "player", scratch.file("snapshot.png")});
  EXPECT_EQ(snapshot.err, "");
  EXPECT_EQ(snapshot.out, "");
  ASSERT_EQ(snapshot.exitStatus, 0);
  const std::optional<Image> picture = readImageFile(scratch.file("snapshot.png"));
  ASSERT_TRUE(picture);
  // Equal to the window's geometry, with no legend, so window coordinates can be used directly to
  // look up colours.
  EXPECT_EQ(picture->width(), 800);
  EXPECT_EQ(picture->height(), 500);
  // The scene's background and its top bar, away from the grid.
  EXPECT_EQ(colourAt(*picture, 150, 250), 0x1b1b1du);
  EXPECT_EQ(colourAt(*picture, 450, 50), 0x252528u);

  const std::string out = scratch.file("read.png");
  ProcessOutcome overlay = runOverlay({"--window", "Player", "--regions", kWindowRegions, out});
  EXPECT_EQ(overlay.err, "");
  ASSERT_EQ(overlay.exitStatus, 0);
  const json reply = json::parse(overlay.out);
  // The same regions as a request to the helper, so both programs read the same window with the
  // same input.
  const std::string request =
      std::string(R"({"cmd":"ocr","owner":"Player","regions":)") + kWindowRegions + "}\n";
  ProcessOutcome helper = runProcess({.arguments = {programPath("wintext")}, .input = request});
  const json helperReply = json::parse(helper.out);
  EXPECT_EQ(reply["regions"], helperReply["regions"]);
  EXPECT_EQ(reply["window"], helperReply["window"]);
  for (const char* key : {"pid", "bundle", "version", "scale"})
    EXPECT_EQ(reply[key], helperReply[key]);
  // The two programs ran at different moments, so the times can only be checked for being numbers.
  for (const char* key : {"sampledAtMs", "captureMs", "ocrMs"}) EXPECT_TRUE(reply[key].is_number());
  EXPECT_EQ(reply.size(), helperReply.size());
  EXPECT_EQ(texts(reply), (std::vector<std::string>{"Now Playing", "Midnight City 午夜之城",
                                                    "128.00", "-02:14.6"}));

  const std::optional<Image> marked = readImageFile(out);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->width(), 800);
  // The legend goes below the window's 500 rows and covers none of them, which is why 500 is also
  // the limit given to checkOutlines.
  EXPECT_EQ(marked->height(), 500 + kLegendHeight);
  EXPECT_GE(checkOutlines(*marked, reply["regions"], 500), 10);

  ProcessOutcome missing = runOverlay({"--window", "Nobody", scratch.file("none.png")});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "wintext-overlay: no window of at least 300 x 200 points belongs to 'Nobody'\n");
  // A failed search must not leave a picture behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(scratch.file("none.png")));
}

TEST(OverlayTool, WithoutCompositeTheSnapshotTakesTheLegacyRoad) {
  XvfbServer server({.composite = false});
  ASSERT_TRUE(server.running());
  TestWindow::Options options;
  options.className = "Player";
  // From 1300, 700 the window reaches to 2100, 1200.
  options.geometry = "800x500+1300+700";  // partly off the screen's right and bottom edges
  options.scenePath = sourceFile("examples/player-window.json");
  server.startWindow(options);
  ScratchDirectory scratch;
  ProcessOutcome snapshot = runOverlay({"--window", "Player", scratch.file("legacy.png")});
  EXPECT_EQ(snapshot.err, "");
  ASSERT_EQ(snapshot.exitStatus, 0);
  const std::optional<Image> picture = readImageFile(scratch.file("legacy.png"));
  ASSERT_TRUE(picture);
  // The picture keeps the full size of the window, though only part of it was on the screen.
  EXPECT_EQ(picture->width(), 800);
  EXPECT_EQ(picture->height(), 500);
  // This point is at 1450, 950 on the screen. The one checked next, 750, 450 in the window, is at
  // 2050, 1150 and so beyond the edge.
  EXPECT_EQ(colourAt(*picture, 150, 250), 0x1b1b1du);
  // The older road sees the screen: what lies beyond its edge comes out black.
  EXPECT_EQ(colourAt(*picture, 750, 450), 0x000000u);
}

TEST(OverlayTool, FailuresAreExplainedOnStandardError) {
  ScratchDirectory scratch;
  const std::string out = scratch.file("out.png");
  const std::string dark = sourceFile("tests/fixtures/dark.png");
  struct Case {
    std::vector<std::string> arguments;
    bool withoutDisplay;
    int exitStatus;
    // Only a prefix, because the rest of a reply holds times. JSON keys are written in
    // alphabetical order, so "running" comes before "sampledAtMs", and "ocrMs" leads in image
    // mode.
    std::string out;  // a prefix of standard output
    // Without the program's name and the line end, which the loop adds.
    std::string err;
  } cases[] = {
      {{"--window", "Player", out}, true, 1, "", "no X display: $DISPLAY is not set"},
      {{"--window", "Player", "--read", out},
       true,
       1,
       R"({"running":false,)",
       "no X display: $DISPLAY is not set"},
      {{"--image", sourceFile("tests/fixtures/missing.png"), out},
       false,
       1,
       "{\"error\":\"cannot read image\"}\n",
       "cannot read image '" + sourceFile("tests/fixtures/missing.png") + "'"},
      {{"--image", dark, scratch.file("no/such/dir.png")},
       false,
       1,
       R"({"ocrMs":)",
       "cannot write '" + scratch.file("no/such/dir.png") + "'"},
      {{"--image", dark, "--scale", "x", out},
       false,
       2,
       "",
       "--scale wants a positive number, not 'x' (see wintext-overlay --help)"},
      {{}, false, 2, "", "give either --window OWNER or --image FILE (see wintext-overlay --help)"},
  };
  for (const Case& test : cases) {
    // Built anew for each case, so that a removed DISPLAY does not carry over to the next one.
    std::map<std::string, std::optional<std::string>> environment;
    if (test.withoutDisplay) environment["DISPLAY"] = std::nullopt;
    ProcessOutcome outcome = runOverlay(test.arguments, environment);
    EXPECT_EQ(outcome.exitStatus, test.exitStatus) << test.err;
    // Output shorter than the prefix simply compares unequal. The expected error is added to the
    // message to tell which case failed.
    EXPECT_EQ(outcome.out.substr(0, test.out.size()), test.out) << test.err;
    EXPECT_EQ(outcome.err, "wintext-overlay: " + test.err + "\n");
    // The cases share this path, so a picture left by one of them would also fail those after it.
    EXPECT_FALSE(std::filesystem::exists(out)) << test.err;
  }

  ProcessOutcome help = runOverlay({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // Searching backwards from position 0 can match only at the start, so this checks the first
  // words of the help.
  EXPECT_EQ(help.out.rfind("Usage: wintext-overlay", 0), 0u);
  EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace wintext
