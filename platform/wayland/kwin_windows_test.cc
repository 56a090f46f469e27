#include "platform/wayland/kwin_windows.h"

#include <gtest/gtest.h>

namespace wintext::wayland {
namespace {

// What the listing script reports, as KWin 5.27 fills it in; a real compositor's reports are read
// end to end in tests/kwin_test.cc. These cases are the ones a compositor cannot be steered into.
std::string report(const std::string& windows) {
  return R"({"screen":{"x":0,"y":0,"width":1920,"height":1080},"windows":[)" + windows + "]}";
}

std::string window(const std::string& id, const std::string& more) {
  return R"({"id":")" + id + R"(","x11":false,"resourceClass":"Player","pid":42,"x":10,"y":20,)" +
         R"("width":800,"height":500,"ordinary":true,"desktop":false,"shown":true,)" + more + "}";
}

TEST(KWinWindowReport, KeepsWaylandWindowsFrontToBackWithTheirFacts) {
  KWinWindowNumbers numbers;
  auto windows = windowsOfReport(
      report(window("{a}", R"("stacking":1)") + "," + window("{b}", R"("stacking":5)") + "," +
             window("{x11}", R"("stacking":9,"x11":true)") + "," +
             window("{desk}", R"("stacking":0,"desktop":true)")),
      numbers);
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 2u);
  EXPECT_EQ((*windows)[0].internalId, "{b}");
  EXPECT_EQ((*windows)[1].internalId, "{a}");
  EXPECT_EQ((*windows)[1].resourceClass, "Player");
  EXPECT_EQ((*windows)[1].pid, 42);
  EXPECT_EQ((*windows)[1].frame.x, 10);
  EXPECT_EQ((*windows)[1].frame.height, 500);
  EXPECT_EQ((*windows)[1].layer, 0);
  EXPECT_TRUE((*windows)[1].onScreen);
  // Numbers stay with their windows from one listing to the next, and meet no X11 window id.
  EXPECT_EQ((*windows)[1].number, numbers.numberOf("{a}"));
  EXPECT_NE((*windows)[0].number, (*windows)[1].number);
  EXPECT_TRUE(KWinWindowNumbers::isKWinNumber((*windows)[0].number));
}

TEST(KWinWindowReport, OnScreenAndLayerFollowTheWindowsState) {
  struct Case {
    const char* name;
    std::string more;
    bool onScreen;
    int layer;
  } cases[] = {
      {"shown", R"("stacking":1)", true, 0},
      {"minimised or on another desktop", R"("stacking":1,"shown":false)", false, 0},
      {"wholly off the screen", R"("stacking":1,"x":1920)", false, 0},
      {"partly off the screen", R"("stacking":1,"x":1900,"y":-400)", true, 0},
      {"not an ordinary window", R"("stacking":1,"ordinary":false)", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KWinWindowNumbers numbers;
    // A later key of the same name wins in the JSON reader: the case's keys override.
    auto windows = windowsOfReport(report(window("{a}", c.more)), numbers);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    EXPECT_EQ((*windows)[0].onScreen, c.onScreen);
    EXPECT_EQ((*windows)[0].layer, c.layer);
  }
}

TEST(KWinWindowReport, NonsenseIsAnErrorNotACrash) {
  KWinWindowNumbers numbers;
  for (const std::string& text :
       {std::string("not json"), std::string("[]"), std::string(R"({"windows":[]})"),
        report(R"({"id":"{a}","x11":"no"})")}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(windowsOfReport(text, numbers));
  }
}

}  // namespace
}  // namespace wintext::wayland
