/*
 * Runs Helper from request line to reply over fake services and then checks what those fakes
 * recorded. OcrFixture owns the fakes and the scripted clock, and makeHelper() hands out
 * references to them, so a fixture has to outlive its helpers. Tests set up answers, times and
 * permission on the fixture before sending a line. Counts of calls show which steps were reached,
 * and the replies show what was kept or dropped.
 */
#include "app/helper.h"

#include <deque>

#include <gtest/gtest.h>

#include "platform/fake/fake_application_directory.h"
#include "platform/fake/fake_capture_service.h"
#include "platform/fake/fake_permission.h"
#include "platform/fake/fake_text_recognizer.h"
#include "platform/fake/fake_window_list.h"

namespace wintext {
namespace {

using json = nlohmann::json;

// The process id 4242 is also the key under which OcrFixture registers its application; the two
// must agree for "bundle" and "version" to appear.
json windowEntry(const std::string& owner, std::uint32_t number, json bounds) {
  return {{"ownerName", owner}, {"layer", 0},       {"number", number},
          {"ownerPid", 4242},   {"bounds", bounds}, {"onScreen", true}};
}

/// A helper over fakes: one 400 x 300 window of "Music" at (100.04, 50.25), captured at two pixels
/// per point; a clock that reads the scripted times in turn.
struct OcrFixture {
  FakePermission permission{true};
  FakeWindowList windowList{json::array(
      {windowEntry("Music", 7, {{"x", 100.04}, {"y", 50.25}, {"width", 400}, {"height", 300}})})};
  FakeApplicationDirectory applications;
  FakeTextRecognizer recognizer;
  FakeCaptureService captureService;
  // Must never be empty, because the clock reads front() without checking.
  std::deque<double> times = {0};
  int legacyCalls = 0;

  // The default id 7 is the fixture window's number; passing other ids makes that window one the
  // capture service does not list.
  explicit OcrFixture(std::vector<std::uint32_t> capturableIds = {7}) {
    // Turns the 400 x 300 point window into an 800 x 600 pixel capture.
    captureService.pointPixelScale = 2;
    captureService.scriptListing(FakeCaptureService::windowsWithIds(capturableIds));
    applications.applications[4242] = {"/usr/bin/music", "1.2.3"};
  }

  // The clock captures `this` and the services are references, so the fixture must stay in place
  // while the helper is used.
  Helper makeHelper(LegacyWindowImageFunction legacy = nullptr) {
    return Helper({.permission = permission,
                   .windowList = windowList,
                   .applications = applications,
                   .recognizer = recognizer,
                   .captureService = &captureService,
                   .legacyCreateWindowImage = legacy,
                   .defaultLanguages = {"zh-Hans", "en-US"},
                   .clock = [this] {
                     // The last time is repeated instead of removed, so a single entry such as {5}
                     // makes a constant clock and every measured duration 0.
                     if (times.size() == 1) return times.front();
                     double now = times.front();
                     times.pop_front();
                     return now;
                   }});
  }
};

// Permission is denied here, yet the reply is no error, because the window search comes first. The
// second line falls back to the default owner, which has no window in this list, and "Mus" shows
// that part of a name does not match.
TEST(HelperOcr, NoWindowGivesRunningFalseWithoutAskingForPermission) {
  OcrFixture fixture;
  fixture.permission.granted = false;
  fixture.times = {1234};
  Helper helper = fixture.makeHelper();
  for (const char* line :
       {R"({"cmd":"ocr","owner":"Video"})", R"({"cmd":"ocr"})", R"({"cmd":"ocr","owner":"Mus"})"}) {
    EXPECT_EQ(helper.handle(line), json({{"running", false}, {"sampledAtMs", 1234.0}})) << line;
  }
  EXPECT_EQ(fixture.permission.preflights, 0);
}

TEST(HelperOcr, DefaultOwnerIsSearched) {
  OcrFixture fixture;
  // The owner is spelled out rather than taken from kDefaultOwner, so changing that constant makes
  // this test fail.
  fixture.windowList.entries = json::array(
      {windowEntry("rekordbox", 7, {{"x", 0}, {"y", 0}, {"width", 400}, {"height", 300}})});
  fixture.times = {1};
  EXPECT_EQ(fixture.makeHelper().handle(R"({"cmd":"ocr","regions":[]})")["running"], true);
}

// "music" finds the window of "Music", since owners match without regard to letter case. The
// process and window facts are already in the reply when permission is refused, and none of them
// survives.
TEST(HelperOcr, MissingPermissionDropsTheWindowFacts) {
  OcrFixture fixture;
  fixture.permission.granted = false;
  EXPECT_EQ(fixture.makeHelper().handle(R"({"cmd":"ocr","owner":"music"})"),
            json({{"error", "SCREEN_RECORDING_PERMISSION"}}));
  EXPECT_EQ(fixture.captureService.captureCalls().size(), 0u);
}

TEST(HelperOcr, SuccessfulReplyCarriesFactsTimingsAndRegions) {
  OcrFixture fixture;
  // capture start, end of the window listing, capture end, end of reading
  fixture.times = {1000, 1001, 1003, 1250};
  fixture.recognizer.queueAnswer(
      makeFakeObservations({{{0.1, 0.2, 0.5, 0.4}, FakeCandidate("Play", 0.875f)}}));
  Helper helper = fixture.makeHelper();
  json reply = helper.handle(
      R"({"cmd":"ocr","owner":"MUSIC","regions":[[10,20,100,50],[1,2,3]],"level":"fast"})");

  // The region [1,2,3] lacks a number and yields no entry. The text box is a fraction of the
  // cut-out measured from the bottom left: x = 10 + 0.1 * 100 = 20, and y = 20 + (1 - 0.2 - 0.4) *
  // 50 = 40. Times give round(1001.5) = 1002, 1003 - 1000 = 3 and 1250 - 1003 = 247.
  json expected = {
      {"running", true},
      {"pid", 4242},
      {"window",
       {{"id", 7}, {"x", 100.0}, {"y", 50.3}, {"w", 400.0}, {"h", 300.0}, {"onScreen", true}}},
      {"bundle", "/usr/bin/music"},
      {"version", "1.2.3"},
      {"sampledAtMs", 1002.0},
      {"captureMs", 3.0},
      {"scale", 2.0},
      {"regions",
       {{{"rect", {10.0, 20.0, 100.0, 50.0}},
         {"texts",
          {{{"x", 20.0}, {"y", 40.0}, {"w", 50.0}, {"h", 20.0}, {"t", "Play"}, {"c", 0.88}}}}}}},
      {"ocrMs", 247.0}};
  EXPECT_EQ(reply, expected);
  // Comparing JSON numbers ignores whether they are integers or floating point, so 4242 equals
  // 4242.0 above; the kinds need checks of their own.
  EXPECT_TRUE(reply["pid"].is_number_integer());
  EXPECT_TRUE(reply["window"]["id"].is_number_integer());
  EXPECT_TRUE(reply["sampledAtMs"].is_number_float());

  ASSERT_EQ(fixture.captureService.captureCalls().size(), 1u);
  FakeCaptureService::CaptureCall call = fixture.captureService.captureCalls()[0];
  EXPECT_EQ(call.windowId, 7u);
  EXPECT_EQ(call.configuration.width, 800);
  EXPECT_EQ(call.configuration.height, 600);
  // At two pixels per point and the default minScale of 2 the cut-out is read as captured.
  ASSERT_EQ(fixture.recognizer.calls().size(), 1u);
  // The region is 100 points wide at two pixels per point, hence 200 pixels.
  EXPECT_EQ(fixture.recognizer.calls()[0].width, 200);
  EXPECT_EQ(fixture.recognizer.calls()[0].options.level, Level::kFast);
}

// The second row shows that "Fast" is not "fast" and that an empty language list is not replaced
// by the defaults. In the third, minScale 3 exceeds the captured 2 pixels per point, so the
// cut-out is enlarged from 200 to 300 pixels.
TEST(HelperOcr, ReadingOptionsAndTheirDefaults) {
  struct Case {
    const char* line;
    bool fast;
    std::vector<std::string> languages;
    int cutWidth;  // the region is 100 points wide, captured at 2 pixels per point
  };
  const Case cases[] = {
      {R"({"cmd":"ocr","owner":"Music","regions":[[0,0,100,50]]})",
       false,
       {"zh-Hans", "en-US"},
       200},
      {R"({"cmd":"ocr","owner":"Music","regions":[[0,0,100,50]],"level":"Fast","languages":[]})",
       false,
       {},
       200},
      {R"({"cmd":"ocr","owner":"Music","regions":[[0,0,100,50]],"languages":["en"],"minScale":3})",
       false,
       {"en"},
       300},
  };
  for (const Case& c : cases) {
    // A new fixture for each row keeps calls()[0] the call made by that row.
    OcrFixture fixture;
    fixture.times = {5};
    Helper helper = fixture.makeHelper();
    json reply = helper.handle(c.line);
    // Stops the test before the lines below index an empty list of calls.
    ASSERT_EQ(fixture.recognizer.calls().size(), 1u) << c.line << reply;
    EXPECT_EQ(fixture.recognizer.calls()[0].options.level == Level::kFast, c.fast) << c.line;
    EXPECT_EQ(fixture.recognizer.calls()[0].options.languages, c.languages) << c.line;
    EXPECT_EQ(fixture.recognizer.calls()[0].width, c.cutWidth) << c.line;
  }
}

// An absent list becomes one region of the window's full size in points, while an empty list is
// taken literally.
TEST(HelperOcr, RegionsAbsentReadTheWholeWindowAndEmptyReadNothing) {
  OcrFixture fixture;
  fixture.times = {5};
  Helper helper = fixture.makeHelper();
  json whole = helper.handle(R"({"cmd":"ocr","owner":"Music"})");
  EXPECT_EQ(whole["regions"], json::parse(R"([{"rect":[0.0,0.0,400.0,300.0],"texts":[]}])"));
  json none = helper.handle(R"({"cmd":"ocr","owner":"Music","regions":[]})");
  EXPECT_EQ(none["regions"], json::array());
  EXPECT_EQ(none["ocrMs"], 0.0);
  // The one call belongs to the first request; the empty list added none.
  EXPECT_EQ(fixture.recognizer.calls().size(), 1u);
}

// Empty region lists keep the recognizer out of these requests, so only the application facts
// vary.
TEST(HelperOcr, ApplicationFacts) {
  OcrFixture fixture;
  fixture.times = {5};
  fixture.applications.applications[4242] = {"/opt/music/bin/music", std::nullopt};
  json withoutVersion =
      fixture.makeHelper().handle(R"({"cmd":"ocr","owner":"Music","regions":[]})");
  EXPECT_EQ(withoutVersion["bundle"], "/opt/music/bin/music");
  EXPECT_EQ(withoutVersion["version"], "");

  // A known version is withheld when there is no bundle path to go with it.
  fixture.applications.applications[4242] = {std::nullopt, "9"};
  json withoutBundle = fixture.makeHelper().handle(R"({"cmd":"ocr","owner":"Music","regions":[]})");
  EXPECT_FALSE(withoutBundle.contains("bundle") || withoutBundle.contains("version"));

  fixture.applications.applications.clear();
  json unknown = fixture.makeHelper().handle(R"({"cmd":"ocr","owner":"Music","regions":[]})");
  EXPECT_FALSE(unknown.contains("bundle") || unknown.contains("version"));
  EXPECT_EQ(unknown["running"], true);
}

// Returns one pixel per window point, unlike the fake capture service's two, so the reply's scale
// tells which road was taken. Any window id but the fixture's gives no image.
std::optional<Image> legacyWhiteImage(Rect, std::uint32_t, std::uint32_t windowId, std::uint32_t) {
  if (windowId != 7) return std::nullopt;
  return Image(400, 300, std::vector<std::uint8_t>(400 * 300 * 4, 255));
}

std::optional<Image> legacyNoImage(Rect, std::uint32_t, std::uint32_t, std::uint32_t) {
  return std::nullopt;
}

TEST(HelperOcr, CaptureRoads) {
  {
    // The newer road's failure is final even though the older road exists.
    OcrFixture fixture;
    fixture.captureService.scriptCapture(Error::failure("x11: window 0x7 is not viewable"));
    // The older road would have delivered an image here, so an error reply proves that it was not
    // used as a fallback.
    EXPECT_EQ(fixture.makeHelper(legacyWhiteImage).handle(R"({"cmd":"ocr","owner":"Music"})"),
              json({{"error", "FAILED: x11: window 0x7 is not viewable"}}));
  }
  {
    // The service lists only window 8 while the request finds window 7.
    OcrFixture fixture({8});
    EXPECT_EQ(fixture.makeHelper(legacyWhiteImage).handle(R"({"cmd":"ocr","owner":"Music"})"),
              json({{"error", "WINDOW_NOT_SHAREABLE"}}));
  }
  {
    // Without the newer road on this display the older one is taken.
    OcrFixture fixture;
    // The service pointer is still set; its own report of being unavailable is what leads to the
    // older road, before any listing is made.
    fixture.captureService.available = false;
    json reply = fixture.makeHelper(legacyWhiteImage)
                     .handle(R"({"cmd":"ocr","owner":"Music","regions":[]})");
    // 400 pixels across 400 points.
    EXPECT_EQ(reply["scale"], 1.0);
    EXPECT_EQ(fixture.captureService.listingCalls(), 0);
    // An older road that yields no image and one that does not exist end in the same error.
    EXPECT_EQ(fixture.makeHelper(legacyNoImage).handle(R"({"cmd":"ocr","owner":"Music"})"),
              json({{"error", "CAPTURE_FAILED"}}));
    EXPECT_EQ(fixture.makeHelper(nullptr).handle(R"({"cmd":"ocr","owner":"Music"})"),
              json({{"error", "CAPTURE_FAILED"}}));
  }
}

// The first region succeeds, the second fails and the third is never read, hence two calls. The
// text already found in the first region is not returned.
TEST(HelperOcr, RecognitionFailureDropsEverything) {
  OcrFixture fixture;
  fixture.recognizer.queueAnswer(makeFakeObservations({{{0, 0, 1, 1}, FakeCandidate("a")}}));
  fixture.recognizer.queueAnswer(Error::failure("recognizer: no installed model for 'xx'"));
  json reply = fixture.makeHelper().handle(
      R"({"cmd":"ocr","owner":"Music","regions":[[0,0,100,50],[0,50,100,50],[0,100,100,50]]})");
  EXPECT_EQ(reply, json({{"error", "FAILED: recognizer: no installed model for 'xx'"}}));
  EXPECT_EQ(fixture.recognizer.calls().size(), 2u);
}

TEST(HelperOcr, OcrWithImageKeepsTheOneCaptureBesideTheReply) {
  OcrFixture fixture;
  Helper helper = fixture.makeHelper();
  // With no regions the recognizer is not called, so the answer queued further down is still there
  // for the second request.
  Result<Request> request = decodeRequest(R"({"cmd":"ocr","owner":"Music","regions":[]})");
  ASSERT_TRUE(request);
  OcrOutcome read = helper.ocrWithImage(*request);
  EXPECT_EQ(read.reply["running"], true);
  EXPECT_EQ(read.reply["regions"], json::array());
  ASSERT_TRUE(read.image);
  EXPECT_EQ(read.image->width(), 800);
  EXPECT_EQ(read.image->height(), 600);
  EXPECT_EQ(read.scale, 2.0);
  // Counted before the later requests, which would add captures of their own.
  EXPECT_EQ(fixture.captureService.captureCalls().size(), 1u);

  // A reading that fails keeps the capture; no window means no capture.
  fixture.recognizer.queueAnswer(Error::failure("recognizer: broken"));
  OcrOutcome failed = helper.ocrWithImage(*decodeRequest(R"({"cmd":"ocr","owner":"Music"})"));
  EXPECT_EQ(failed.reply, json({{"error", "FAILED: recognizer: broken"}}));
  // The capture had been stored before the recognizer failed.
  EXPECT_TRUE(failed.image);
  OcrOutcome absent = helper.ocrWithImage(*decodeRequest(R"({"cmd":"ocr","owner":"Video"})"));
  EXPECT_EQ(absent.reply["running"], false);
  EXPECT_FALSE(absent.image);
  EXPECT_EQ(absent.scale, 1.0);
}

}  // namespace
}  // namespace wintext

namespace wintext {
namespace {

// "access" must only look at the permission and "request" must ask for it, so the counters are
// checked between the two. The unknown key "extra" is ignored.
TEST(Helper, AccessAndRequestAnswerFromTheirOwnPermissionCall) {
  for (bool granted : {true, false}) {
    OcrFixture fixture;
    fixture.permission.granted = granted;
    Helper helper = fixture.makeHelper();
    EXPECT_EQ(helper.handle(R"({"cmd":"access","extra":[1]})"), json({{"granted", granted}}));
    EXPECT_EQ(fixture.permission.preflights, 1);
    EXPECT_EQ(fixture.permission.requests, 0);
    EXPECT_EQ(helper.handle(R"({"cmd":"request"})"), json({{"granted", granted}}));
    EXPECT_EQ(fixture.permission.requests, 1);
  }
}

// "access" has no use for an owner, yet a wrongly typed one fails the line, since the fields are
// checked before the command is chosen.
TEST(Helper, DecodesTheWholeLineBeforeDispatching) {
  OcrFixture fixture;
  Helper helper = fixture.makeHelper();
  EXPECT_EQ(helper.handle(R"({"cmd":"access","owner":5})"),
            json({{"error", "FAILED: request: \"owner\" must be a string"}}));
  EXPECT_EQ(
      helper.handle(R"({"cmd":"ocr","regions":[[1,null,3,4]]})"),
      json({{"error", "FAILED: request: \"regions\" must be an array of arrays of numbers"}}));
  // Zero counts show that neither malformed line reached a service.
  EXPECT_EQ(fixture.permission.preflights, 0);
  EXPECT_EQ(fixture.windowList.calls, 0);
  // This line decodes well and is turned away only at dispatch, where command names are compared
  // with letter case.
  EXPECT_EQ(helper.handle(R"({"cmd":"Access"})"), json({{"error", "UNKNOWN_COMMAND"}}));
}

}  // namespace
}  // namespace wintext
