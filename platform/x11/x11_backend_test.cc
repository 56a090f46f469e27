// The X11 backend against a real Xvfb with real client windows (text_window), with and without
// a window manager.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system_services.h"
#include "platform/x11/x11_services.h"
#include "tests/support/stderr_capture.h"
#include "tests/support/xvfb.h"
#include "window/find_window.h"
#include "window/window_capture.h"

namespace wintext {
namespace {

using nlohmann::json;
using testing::StderrCapture;
using testing::TestWindow;
using testing::XvfbServer;
using namespace std::chrono_literals;

// 600 × 400, dark, with coloured squares in three corners and the centre and a line of text.
constexpr int kSceneWidth = 600;
// The marks in sceneFile and the sample points in expectWholeScene are written out for 600 × 400,
// so a new size means changing both.
constexpr int kSceneHeight = 400;

std::string sceneFile() {
  // The static initialiser writes the file once per process, and later calls return the same path.
  // The process id in the name keeps test processes that run side by side apart.
  static const std::string path = [] {
    std::string file = ::testing::TempDir() + "x11_scene_" + std::to_string(getpid()) + ".json";
    json scene = {
        {"width", kSceneWidth},
        {"height", kSceneHeight},
        {"background", "#1e1e1e"},
        {"items",
         {{{"rect", {0, 0, 40, 40}}, {"fill", "#ff0000"}},
          {{"rect", {560, 360, 40, 40}}, {"fill", "#00ff00"}},
          {{"rect", {0, 360, 40, 40}}, {"fill", "#ffff00"}},
          {{"rect", {280, 180, 40, 40}}, {"fill", "#0000ff"}},
          {{"x", 60}, {"y", 90}, {"text", "Open Recent"}, {"size", 24}, {"color", "#ffffff"}}}}};
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // window program is given its path.
    std::ofstream(file) << scene.dump();
    return file;
  }();
  return path;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Lets GoogleTest print the colours of a failed comparison instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

Rgb pixel(const Image& image, int x, int y) {
  // Rows follow each other without padding, 4 bytes a pixel: in a 600 wide image, (20, 20) starts
  // at byte (20 * 600 + 20) * 4 = 48080. Nothing checks the range, so callers assert the image's
  // size first.
  const std::uint8_t* p = image.rgba().data() + (std::size_t(y) * image.width() + x) * 4;
  return {p[0], p[1], p[2]};
}

/// Checks that `image` shows the whole scene: all four marks, the background and some text.
void expectWholeScene(const Image& image) {
  // The size is asserted before any pixel is read, which keeps the fixed coordinates below inside
  // the image. A failed assert leaves this helper, not the calling test.
  ASSERT_EQ(image.width(), kSceneWidth);
  ASSERT_EQ(image.height(), kSceneHeight);
  // The samples lie in the middle of the 40 pixel squares, away from their edges: the bottom right
  // one starts at (560, 360), so (580, 380) is its centre.
  EXPECT_EQ(pixel(image, 20, 20), (Rgb{255, 0, 0})) << "top left";
  EXPECT_EQ(pixel(image, 580, 380), (Rgb{0, 255, 0})) << "bottom right";
  EXPECT_EQ(pixel(image, 20, 380), (Rgb{255, 255, 0})) << "bottom left";
  EXPECT_EQ(pixel(image, 300, 200), (Rgb{0, 0, 255})) << "centre";
  EXPECT_EQ(pixel(image, 500, 60), (Rgb{30, 30, 30})) << "background";
  int bright = 0;
  // Counts light pixels in the 200 × 40 area around the line of text. The background's red is 30
  // and the text's 255, so 200 parts them, and the low bound of 150 pixels leaves room for
  // differences between fonts.
  for (int y = 90; y < 130; ++y)
    for (int x = 60; x < 260; ++x) bright += pixel(image, x, y).r > 200;
  EXPECT_GT(bright, 150) << "text";
  int alphaBelowOpaque = 0;
  // Alpha is the fourth byte of a pixel, at offsets 3, 7, 11 and so on. Counting first gives one
  // failure for the image rather than one per pixel.
  for (std::size_t i = 3; i < image.rgba().size(); i += 4)
    alphaBelowOpaque += image.rgba()[i] != 255;
  EXPECT_EQ(alphaBelowOpaque, 0);
}

// Gives nothing both when the list cannot be read and when the window is not in it.
std::optional<json> entryOf(WindowList& list, std::uint32_t id) {
  std::optional<json> entries = list.copyWindowInfo();
  if (!entries) return std::nullopt;
  for (const json& entry : *entries) {
    if (entry.value("number", 0u) == id) return entry;
  }
  return std::nullopt;
}

/// Polls the window list until `predicate` holds for the window's entry (window managers act
/// asynchronously).
template <class Predicate>
bool eventually(WindowList& list, std::uint32_t id, Predicate predicate) {
  // The first look comes at once, then one about every 20 ms for up to 5 s. The predicate also
  // sees an absent entry, so a caller can wait for a window to vanish.
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    if (predicate(entryOf(list, id))) return true;
  }
  return false;
}

TestWindow::Options sceneWindow(std::string className, std::string geometry) {
  TestWindow::Options options;
  options.className = std::move(className);
  options.geometry = std::move(geometry);
  options.scenePath = sceneFile();
  return options;
}

// Runs its tests twice, with and without a window manager, as the parameter says. Members are
// built in the order they are declared and destroyed in reverse: the capture of stderr comes first
// and covers the rest, and the backend objects are made after the server starts and go before it
// stops.
class X11Backend : public ::testing::TestWithParam<bool> {
 protected:
  bool withWindowManager() const { return GetParam(); }

  // A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override { ASSERT_TRUE(server.running()); }
  // Makes silence part of what these tests check: text captured on stderr fails a test that
  // otherwise passed.
  void TearDown() override { EXPECT_EQ(stderrCapture.text(), ""); }

  /// Waits until the window is listed on screen (a window manager maps frames asynchronously).
  json listedOnScreen(std::uint32_t id) {
    std::optional<json> found;
    bool listed = eventually(*list, id, [&](const std::optional<json>& entry) {
      // Keeps the latest entry seen, so the caller gets the one that satisfied the wait without
      // listing again.
      found = entry;
      return entry && entry->value("onScreen", false);
    });
    EXPECT_TRUE(listed) << "window " << id << " not listed on screen in "
                        << list->copyWindowInfo().value_or(json()).dump();
    // After a time-out this is the last entry seen, or null when there was none. The failure above
    // is not fatal, so the calling test goes on.
    return found.value_or(json());
  }

  // Captures by window id straight through the service, past WindowCapture and its cached listing.
  // This lets a test choose the output size, or ask for a window that a listing would leave out.
  Result<Image> captureThroughService(std::uint32_t id, std::int64_t width, std::int64_t height) {
    std::optional<Result<Image>> outcome;
    auto shareable = std::make_shared<TestShareable>(id);
    StreamConfiguration configuration;
    configuration.width = width;
    configuration.height = height;
    service->captureImage(service->filterForWindow(shareable), configuration,
                          [&](Result<Image> image) { outcome.emplace(std::move(image)); });
    // Read right after the request, so this relies on the service calling the handler before
    // captureImage returns.
    return std::move(*outcome);
  }

  // The least a filter needs here: a window id, with no listing behind it.
  struct TestShareable : ShareableWindow {
    explicit TestShareable(std::uint32_t id) : id(id) {}
    std::uint32_t windowID() const override { return id; }
    std::uint32_t id;
  };

  StderrCapture stderrCapture;
  XvfbServer server{{.composite = true, .windowManager = GetParam()}};
  std::unique_ptr<WindowList> list = makeX11WindowList();
  std::unique_ptr<CaptureService> service = makeX11CaptureService();
  std::unique_ptr<ScreenCapturePermission> permission = makeX11Permission();
};

TEST_P(X11Backend, ListsTheWindowWithItsFacts) {
  TestWindow& window = server.startWindow(sceneWindow("Music", "600x400+50+60"));

  json entry = listedOnScreen(window.id());
  EXPECT_EQ(entry["ownerName"], "Music");
  EXPECT_EQ(entry["ownerPid"], window.pid());
  EXPECT_EQ(entry["layer"], 0);
  EXPECT_TRUE(entry["ownerPid"].is_number_integer());
  EXPECT_EQ(entry["bounds"]["width"], 600);
  EXPECT_EQ(entry["bounds"]["height"], 400);
  if (withWindowManager()) {
    // The window manager places the frame; the content sits inside it.
    EXPECT_GE(entry["bounds"]["x"].get<int>(), 0);
    EXPECT_GE(entry["bounds"]["y"].get<int>(), 0);
  } else {
    EXPECT_EQ(entry["bounds"]["x"], 50);
    EXPECT_EQ(entry["bounds"]["y"], 60);
  }

  // Ordinary windows and dialogs are on layer 0, panels and the like above it; the desktop is
  // left out of the list.
  struct TypeCase {
    const char* type;
    std::optional<bool> layerZero;  // nothing: not listed
  } types[] = {{"normal", true},   {"dialog", true},  {"dock", false},
               {"utility", false}, {"splash", false}, {"desktop", std::nullopt}};
  for (const TypeCase& c : types) {
    TestWindow::Options options = sceneWindow("Typed", "400x300+900+500");
    options.type = c.type;
    TestWindow& typed = server.startWindow(options);
    if (c.layerZero) {
      json typedEntry = listedOnScreen(typed.id());
      // A missing layer reads as -1 and so counts as not zero, which fails the "normal" and
      // "dialog" cases.
      EXPECT_EQ(typedEntry.value("layer", -1) == 0, *c.layerZero) << c.type;
    } else {
      EXPECT_FALSE(entryOf(*list, typed.id())) << c.type;
    }
    typed.close();
  }

  // The window's class is "Music": the lookup must ignore letter case.
  std::optional<Target> target = findWindow(*list, "MUSIC");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->id, window.id());
  EXPECT_EQ(target->pid, window.pid());
  EXPECT_TRUE(target->onScreen);
  EXPECT_TRUE(permission->preflight());
  EXPECT_TRUE(permission->request());
}

TEST_P(X11Backend, ListsFrontToBack) {
  TestWindow& below = server.startWindow(sceneWindow("Below", "600x400+0+0"));
  // Started second, so it is expected in front of the first; the two overlap from (100, 100) on.
  TestWindow& above = server.startWindow(sceneWindow("Above", "600x400+100+100"));
  listedOnScreen(below.id());
  listedOnScreen(above.id());
  std::optional<json> entries = list->copyWindowInfo();
  ASSERT_TRUE(entries);
  std::vector<std::uint32_t> order;
  for (const json& entry : *entries) order.push_back(entry["number"]);
  // Positions are iterators, and a smaller one is nearer the front. An id that is not listed gives
  // end(), behind the listed ones, so the front window's presence is asserted before the two are
  // compared.
  auto position = [&](std::uint32_t id) { return std::find(order.begin(), order.end(), id); };
  ASSERT_NE(position(above.id()), order.end());
  EXPECT_LT(position(above.id()), position(below.id()));
}

TEST_P(X11Backend, CapturesTheWindowAloneAndWholeEvenWhenCoveredOrPartlyOffScreen) {
  TestWindow& covered = server.startWindow(sceneWindow("Covered", "600x400+100+100"));
  // Placed as asked, the cover spans x 250 to 549 and y 200 to 499. The covered window's blue mark
  // lies at x 380 to 419 and y 280 to 319, so a capture that read the screen would miss it.
  server.startWindow(sceneWindow("Cover", "300x300+250+200"));  // over the centre mark
  // At (1600, 900) on a 1920 × 1080 screen, just 320 × 180 pixels of this window show, and three
  // of its four marks lie outside.
  TestWindow& offScreen = server.startWindow(sceneWindow("Edge", "600x400+1600+900"));
  listedOnScreen(covered.id());
  listedOnScreen(offScreen.id());

  WindowCapture capture(*service);
  ASSERT_TRUE(service->isAvailable());
  for (const char* owner : {"Covered", "Edge"}) {
    SCOPED_TRACE(owner);
    std::optional<Target> target = findWindow(*list, owner);
    ASSERT_TRUE(target);
    Result<Image> image = capture.image(*target);
    ASSERT_TRUE(image) << image.error().text();
    expectWholeScene(*image);
  }
}

TEST_P(X11Backend, CapturesWindowsWithAnAlphaChannelOpaque) {
  TestWindow::Options options = sceneWindow("Translucent", "600x400+100+100");
  // Gives the window an alpha channel. The captured image must still be opaque, which
  // expectWholeScene checks over all pixels.
  options.argb = true;
  TestWindow& window = server.startWindow(options);
  listedOnScreen(window.id());
  std::optional<Target> target = findWindow(*list, "Translucent");
  ASSERT_TRUE(target);
  WindowCapture capture(*service);
  Result<Image> image = capture.image(*target);
  ASSERT_TRUE(image) << image.error().text();
  expectWholeScene(*image);
}

TEST_P(X11Backend, ScalesToTheConfiguredSize) {
  TestWindow& window = server.startWindow(sceneWindow("Music", "600x400+0+0"));
  listedOnScreen(window.id());
  Result<Image> image = captureThroughService(window.id(), 300, 200);
  ASSERT_TRUE(image) << image.error().text();
  EXPECT_EQ(image->width(), 300);
  EXPECT_EQ(image->height(), 200);
  // At half size the blue mark covers x 140 to 159 and y 90 to 109. Its centre is sampled, so
  // blending at the edges cannot change the colour.
  EXPECT_EQ(pixel(*image, 150, 100), (Rgb{0, 0, 255}));
}

// Takes two windows through different ends: one is hidden and still listed, the other is
// destroyed. Both are captured from a listing made while they were shown, so the errors come from
// the capture itself and not from the lookup.
TEST_P(X11Backend, HiddenOrDestroyedWindowsGiveCleanErrors) {
  TestWindow& window = server.startWindow(sceneWindow("Music", "600x400+0+0"));
  TestWindow& doomed = server.startWindow(sceneWindow("Doomed", "600x400+700+0"));
  listedOnScreen(window.id());
  listedOnScreen(doomed.id());
  WindowCapture capture(*service);
  std::optional<Target> target = findWindow(*list, "Music");
  std::optional<Target> doomedTarget = findWindow(*list, "Doomed");
  ASSERT_TRUE(target && doomedTarget);
  ASSERT_TRUE(capture.image(*target));  // both are in the cached listing now

  // Without a window manager nobody would act on a request to minimise, so the window is unmapped
  // directly.
  ASSERT_TRUE(window.command(withWindowManager() ? "minimize" : "unmap"));
  EXPECT_TRUE(eventually(*list, window.id(), [](const std::optional<json>& entry) {
    // The entry must still exist, as hidden windows stay in the list. A missing key defaults to
    // true and so does not pass for hidden.
    return entry && !entry->value("onScreen", true);
  }));
  // A window manager marks the window hidden before it unmaps it: wait for the unmapping too.
  Result<Image> hidden = captureThroughService(window.id(), 600, 400);
  // Tries again for up to 100 × 50 ms = 5 s, and stops at the first capture that fails.
  for (int attempt = 0; attempt < 100 && hidden; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    hidden = captureThroughService(window.id(), 600, 400);
  }
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error().text(), "x11: window 0x" +
                                       (std::stringstream() << std::hex << window.id()).str() +
                                       " is not viewable");

  doomed.close();
  // The server destroys a client's windows once it notices the client gone: wait for that.
  ASSERT_TRUE(
      eventually(*list, doomed.id(), [](const std::optional<json>& entry) { return !entry; }));
  // Uses the target found before the window closed, which the cached listing still holds, so the
  // request gets as far as the server.
  Result<Image> gone = capture.image(*doomedTarget);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code(), ErrorCode::kFailed);
  // rfind with position 0 tests for a prefix: only the start of the text is fixed here, not the
  // reason that follows the window's id.
  EXPECT_EQ(gone.error().text().rfind("x11: window 0x", 0), 0u) << gone.error().text();
  // The failed capture emptied the cache; the fresh listing lacks both windows.
  EXPECT_EQ(capture.image(*target).error(), Error::windowNotShareable());
  EXPECT_EQ(capture.image(*doomedTarget).error(), Error::windowNotShareable());
}

// The legacy road reads what the screen shows. The image keeps the window's full size, and the
// part beyond the screen's edge stays black.
TEST_P(X11Backend, LegacyReadShowsTheWindowClippedToTheScreen) {
  TestWindow& window = server.startWindow(sceneWindow("Edge", "600x400+1600+900"));
  listedOnScreen(window.id());
  std::optional<Target> target = findWindow(*list, "Edge");
  ASSERT_TRUE(target);
  Result<Image> image = legacyImage(*target, lookupLegacyWindowImage());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width(), kSceneWidth);
  ASSERT_EQ(image->height(), kSceneHeight);
  // Computed from the listed bounds, because a window manager may move the window. At x 1600 and y
  // 900 this gives 320 and 180, so the black samples are taken at (325, 20) and (20, 185).
  int visibleWidth = 1920 - int(target->bounds.x);
  int visibleHeight = 1080 - int(target->bounds.y);
  EXPECT_EQ(pixel(*image, 20, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(*image, visibleWidth + 5, 20), (Rgb{0, 0, 0}));
  EXPECT_EQ(pixel(*image, 20, visibleHeight + 5), (Rgb{0, 0, 0}));
  EXPECT_FALSE(createX11WindowImage({}, 8, 0x7fffffff, 9));
}

// Bool() supplies false and true, and the names make the two runs easy to tell apart in the test
// output: "Bare" and "Openbox".
INSTANTIATE_TEST_SUITE_P(WindowManager, X11Backend, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "Bare"; });

// Without the Composite extension the capture service reports itself unavailable, while listing,
// permission and the legacy read still work. The window lies uncovered and wholly on the screen,
// so even a read of the screen shows the complete scene.
TEST(X11BackendWithoutComposite, TakesTheLegacyRoad) {
  StderrCapture stderrCapture;
  XvfbServer server({.composite = false});
  ASSERT_TRUE(server.running());
  TestWindow& window = server.startWindow(sceneWindow("Music", "600x400+10+10"));
  auto service = makeX11CaptureService();
  auto list = makeX11WindowList();
  EXPECT_FALSE(service->isAvailable());
  EXPECT_TRUE(makeX11Permission()->preflight());
  std::optional<Target> target = findWindow(*list, "Music");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->id, window.id());
  Result<Image> image = legacyImage(*target, lookupLegacyWindowImage());
  ASSERT_TRUE(image);
  expectWholeScene(*image);
  EXPECT_EQ(stderrCapture.text(), "");
}

// The image takes 4200 × 4000 × 4 = 67,200,000 bytes. Its size and the marks are checked to see
// that the other way of reading gives the same pixels.
TEST(X11BackendLargeWindow, ReadsAWindowBeyondTheLargestSharedMemoryReadWhole) {
  StderrCapture stderrCapture;
  XvfbServer server({});
  ASSERT_TRUE(server.running());
  // 4200 x 4000 pixels of 4 bytes are more than a shared segment is made for: read plainly.
  TestWindow& window = server.startWindow(sceneWindow("Large", "4200x4000+0+0"));
  auto service = makeX11CaptureService();
  std::optional<Target> target = findWindow(*makeX11WindowList(), "Large");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->id, window.id());
  WindowCapture capture(*service);
  Result<Image> image = capture.image(*target);
  ASSERT_TRUE(image) << image.error().text();
  ASSERT_EQ(image->width(), 4200);
  ASSERT_EQ(image->height(), 4000);
  // The scene keeps its own coordinates in the larger window, so the marks are where they are at
  // 600 × 400. expectWholeScene itself would stop at its size check.
  EXPECT_EQ(pixel(*image, 20, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel(*image, 580, 380), (Rgb{0, 255, 0}));
  EXPECT_EQ(pixel(*image, 300, 200), (Rgb{0, 0, 255}));
  EXPECT_EQ(stderrCapture.text(), "");
}

// Uses the same list, service, permission and capture objects before the kill, while the server is
// down and after the restart. They must notice the lost connection, report it as a failure and
// connect again by themselves.
TEST(X11BackendRestart, KeepsGoingWhenTheServerIsKilledAndRestarted) {
  StderrCapture stderrCapture;
  XvfbServer server({.composite = true});
  ASSERT_TRUE(server.running());
  auto list = makeX11WindowList();
  auto service = makeX11CaptureService();
  auto permission = makeX11Permission();
  WindowCapture capture(*service);

  // Run once before and once after the restart. The asserts inside leave the lambda alone, not the
  // test.
  auto listAndCapture = [&] {
    TestWindow& window = server.startWindow(sceneWindow("Music", "600x400+10+10"));
    std::optional<Target> target = findWindow(*list, "Music");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->id, window.id());
    Result<Image> image = capture.image(*target);
    ASSERT_TRUE(image) << image.error().text();
    expectWholeScene(*image);
  };
  listAndCapture();
  // Kept for the capture below: with the server down, no new target could be looked up.
  std::optional<Target> before = findWindow(*list, "Music");
  ASSERT_TRUE(before);

  server.kill();
  EXPECT_FALSE(list->copyWindowInfo());
  EXPECT_FALSE(permission->preflight());
  EXPECT_FALSE(service->isAvailable());
  // Capturing with the old target must give an error from the X11 side, even though a listing was
  // cached while the server ran.
  Result<Image> failed = capture.image(*before);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text().rfind("x11: ", 0), 0u) << failed.error().text();

  ASSERT_TRUE(server.restart());
  EXPECT_TRUE(permission->preflight());
  // A new window on the new server, found and captured through the objects made before the kill.
  listAndCapture();
  EXPECT_EQ(stderrCapture.text(), "");
}

TEST(X11BackendRedirect, FirstCaptureOfAWindowShownBeforeTheConnectionIsComplete) {
  StderrCapture stderrCapture;
  for (bool windowManager : {false, true}) {
    SCOPED_TRACE(windowManager ? "openbox" : "bare");
    XvfbServer server({.composite = true, .windowManager = windowManager});
    ASSERT_TRUE(server.running());
    // Both windows exist before this process first talks to the server (a new server means a new
    // connection); the covered one repaints slowly, as a busy application does.
    TestWindow::Options slow = sceneWindow("Slow", "600x400+0+0");
    slow.redrawDelayMs = 100;
    TestWindow& covered = server.startWindow(slow);
    // Covers Slow from (200, 150) on, and with it the centre and bottom right marks. If the first
    // capture did not wait for the repaint, those would be missing.
    server.startWindow(sceneWindow("Cover", "600x400+200+150"));

    // Made after both windows are up; moving this above startWindow would lose the case under
    // test.
    auto service = makeX11CaptureService();
    auto list = makeX11WindowList();
    WindowCapture capture(*service);
    std::optional<Target> target = findWindow(*list, "Slow");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->id, covered.id());
    Result<Image> image = capture.image(*target);
    ASSERT_TRUE(image) << image.error().text();
    expectWholeScene(*image);
  }
  EXPECT_EQ(stderrCapture.text(), "");
}

// With the X-Resource extension turned off, the server cannot tell which process owns a window, so
// owner and pid have to come from what the window says about itself.
TEST(X11BackendWithoutResourceExtension, FallsBackToWindowPropertiesForOwnerAndPid) {
  StderrCapture stderrCapture;
  XvfbServer server({.serverArguments = {"-extension", "X-Resource"}});
  ASSERT_TRUE(server.running());
  auto list = makeX11WindowList();
  struct Case {
    TestWindow::Options options;
    std::string owner;       // expected "ownerName"
    std::optional<int> pid;  // expected "ownerPid"; nothing: no key; -1: the program's own
  };
  auto options = [](std::string instance, std::string className, std::optional<std::uint32_t> pid,
                    bool noPid) {
    TestWindow::Options o;
    o.instance = std::move(instance);
    o.className = std::move(className);
    o.pid = pid;
    o.noPid = noPid;
    o.geometry = "400x300+0+0";
    return o;
  };
  // The rows show the order of sources for the name: the class comes first, then the name of the
  // process if a pid is known, then the instance. An empty class with a pid gives "text_window";
  // without one it gives "music". A stated pid such as 4242 is taken as it stands.
  Case cases[] = {
      {options("music", "Music", std::nullopt, false), "Music", -1},
      {options("music", "Music", 4242, false), "Music", 4242},
      {options("music", "Music", std::nullopt, true), "Music", std::nullopt},
      {options("music", "", std::nullopt, false), "text_window", -1},  // /proc/PID/comm
      {options("music", "", std::nullopt, true), "music", std::nullopt},
      {options("music", "Caf\xe9", std::nullopt, false), "Caf\u00e9", -1},    // Latin-1
      {options("music", "Caf\u00e9", std::nullopt, false), "Caf\u00e9", -1},  // UTF-8
  };
  for (Case& c : cases) {
    TestWindow& window = server.startWindow(c.options);
    std::optional<json> entry = entryOf(*list, window.id());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("ownerName", ""), c.owner);
    // Found by name in other letter case, unless it lacks the pid that lookup requires.
    std::string upper = c.owner == "Caf\u00e9" ? "CAF\u00c9" : c.owner;
    // A window without a pid is listed but cannot be found by name, so the lookup succeeds just
    // when the case expects a pid.
    EXPECT_EQ(findWindow(*list, upper).has_value(), c.pid.has_value()) << c.owner;
    if (c.pid) {
      // -1 stands for the test program's real process id, which is not known until the window has
      // started.
      EXPECT_EQ(entry->value("ownerPid", 0), *c.pid == -1 ? window.pid() : *c.pid);
    } else {
      EXPECT_FALSE(entry->contains("ownerPid"));
    }
    // Closed before the next case, as most of them share the name "Music" and the lookup goes by
    // name.
    window.close();
  }
  EXPECT_EQ(stderrCapture.text(), "");
}

/// Runs xauth on `file` with `arguments`; true when it succeeds.
bool runXauth(const std::string& file, std::vector<std::string> arguments) {
  // The arguments go to xauth as a list, so paths and cookies need no quoting.
  arguments.insert(arguments.begin(), {"xauth", "-q", "-f", file});
  testing::ChildProcess xauth(arguments, {.keepStderr = false});
  return xauth.waitForExit() == 0;
}

// Connects to one server twice, first with full credentials and then with an untrusted
// authorization that the server issues. The second client can still list windows but must be
// refused permission to capture.
TEST(X11Permission, IsRefusedToAnUntrustedClient) {
  const std::string directory = ::testing::TempDir() + "wintext_auth_" + std::to_string(getpid());
  std::filesystem::create_directories(directory);
  std::string cookie;
  std::random_device random;
  // Four 32-bit numbers of 8 hex digits make the 32 digits of a 128-bit cookie. The zero padding
  // keeps the length fixed: 1a2b becomes 00001a2b.
  for (int i = 0; i < 4; ++i)
    cookie +=
        (std::stringstream() << std::hex << std::setw(8) << std::setfill('0') << random()).str();
  // The server takes its cookies whatever display they name; clients look them up by display.
  const std::string serverAuth = directory + "/server", trusted = directory + "/trusted",
                    untrusted = directory + "/untrusted";
  // The file must exist before the server starts with it, and the display's number is known only
  // afterwards, hence the placeholder :0.
  ASSERT_TRUE(runXauth(serverAuth, {"add", ":0", ".", cookie}));
  const char* savedAuthority = std::getenv("XAUTHORITY");
  // Copied, because the pointer from getenv may no longer be valid once setenv has run.
  std::optional<std::string> previousAuthority;
  if (savedAuthority) previousAuthority = savedAuthority;
  {
    // The block ends the server's life before the environment is restored and the directory with
    // its authority files is removed.
    XvfbServer server({.serverArguments = {"-auth", serverAuth}});
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(runXauth(trusted, {"add", server.display(), ".", cookie}));
    setenv("XAUTHORITY", trusted.c_str(), 1);
    EXPECT_TRUE(makeX11Permission()->preflight());
    // The server itself issues this authorization, so it must already be running. The result goes
    // into a separate file, which keeps the trusted cookie out of the second client's reach.
    ASSERT_TRUE(
        runXauth(untrusted, {"generate", server.display(), ".", "untrusted", "timeout", "600"}));
    setenv("XAUTHORITY", untrusted.c_str(), 1);
    // Same display, new credentials: connect afresh as an untrusted client.
    setenv("DISPLAY", (server.display() + ".0").c_str(), 1);
    auto permission = makeX11Permission();
    EXPECT_TRUE(makeX11WindowList()->copyWindowInfo());  // connected, but may not read pixels
    EXPECT_FALSE(permission->preflight());
    EXPECT_FALSE(permission->request());
  }
  // Unset and empty are different states, so a variable that was not set is removed again rather
  // than set to an empty text.
  if (previousAuthority) {
    setenv("XAUTHORITY", previousAuthority->c_str(), 1);
  } else {
    unsetenv("XAUTHORITY");
  }
  std::filesystem::remove_all(directory);
}

// Covers both ways of having no server: DISPLAY not set at all, and DISPLAY naming a server that
// cannot be reached. Each entry point must report failure rather than crash.
TEST(X11BackendWithoutDisplay, ListsNothingAndGrantsNothing) {
  const char* saved = std::getenv("DISPLAY");
  std::string previous = saved ? saved : "";
  // The cast gives both items the type const char*; a bare nullptr would keep the list's type from
  // being deduced.
  for (const char* display : {static_cast<const char*>(nullptr), ":31999"}) {
    if (display)
      setenv("DISPLAY", display, 1);
    else
      unsetenv("DISPLAY");
    // Backend objects are made anew in each round, after DISPLAY has changed.
    EXPECT_FALSE(makeX11WindowList()->copyWindowInfo());
    EXPECT_FALSE(makeX11Permission()->preflight());
    EXPECT_FALSE(makeX11CaptureService()->isAvailable());
    EXPECT_FALSE(createX11WindowImage({}, 8, 1, 9));
  }
  // `saved` is only tested for null here. The text comes from the copy, since the calls to setenv
  // and unsetenv may have invalidated the old pointer.
  if (saved)
    setenv("DISPLAY", previous.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace
}  // namespace wintext
