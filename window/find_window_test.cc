/*
 * Exercises the window lookup through a fake list built from JSON. Most tests start from one
 * well-formed entry and alter a single aspect, so a changed result can be traced to that aspect.
 * Between them they cover name comparison, size limits, field types and ranges, the choice among
 * several windows, and lists that cannot be used.
 */
#include "window/find_window.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_window_list.h"

namespace wintext {
namespace {

using nlohmann::json;

// The defaults satisfy every condition except size, which the caller supplies; tests that list
// several windows pass distinct numbers to tell which was chosen.
json entry(std::string owner, double width, double height, std::uint32_t number = 1) {
  return {{"ownerName", owner},
          {"layer", 0},
          {"number", number},
          {"ownerPid", 77},
          {"bounds", {{"x", 10}, {"y", 20}, {"width", width}, {"height", height}}},
          {"onScreen", true}};
}

std::optional<Target> find(json entries, const std::string& owner = "Music") {
  FakeWindowList list(std::move(entries));
  return findWindow(list, owner);
}

TEST(FindWindow, ReportsAllFourFieldsOfTheWindow) {
  auto target = find(json::array({entry("Music", 800, 600, 42)}));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->id, 42u);
  EXPECT_EQ(target->pid, 77);
  EXPECT_EQ(target->bounds.x, 10);
  EXPECT_EQ(target->bounds.y, 20);
  EXPECT_EQ(target->bounds.width, 800);
  EXPECT_EQ(target->bounds.height, 600);
  EXPECT_TRUE(target->onScreen);
}

TEST(FindWindow, ComparesWholeNamesIgnoringCase) {
  using namespace std::string_literals;  // a NUL is a character like any other: it ends no name
  // The cases cover prefixes in both directions, a folding that changes the length (ß to ss),
  // non-ASCII letters and embedded NULs. The s suffix matters: without it the string would be cut
  // at the first NUL and "Music\0" would wrongly equal "Music".
  struct Case {
    std::string listed, asked;
    bool found;
  } cases[] = {
      {"Music", "MUSIC", true},       {"Music", "music", true},
      {"Music", "Mus", false},        {"Music", "Music2", false},
      {"Straße", "STRASSE", true},    {"Ωmega", "ωMEGA", true},
      {"Music", "", false},           {"", "", true},
      {"Music", "Music\0"s, false},   {"Mu\0sic"s, "Mu", false},
      {"Mu\0sic"s, "mU\0SIC"s, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(json::array({entry(c.listed, 800, 600)}), c.asked).has_value(), c.found)
        << c.listed << " / " << c.asked;
  }
}

TEST(FindWindow, SizeLimitsAreInclusive) {
  // Each failing case misses one limit by 0.1 while the other side is ample, so both limits are
  // tested separately. The negative pair passes because extents are measured by magnitude.
  struct Case {
    double width, height;
    bool found;
  } cases[] = {{300, 200, true}, {299.9, 400, false}, {400, 199.9, false}, {-300, -200, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(find(json::array({entry("Music", c.width, c.height)})).has_value(), c.found)
        << c.width << "x" << c.height;
  }
}

TEST(FindWindow, PassesOverEntriesWithMissingOrWronglyTypedKeys) {
  auto with = [](const char* key, json value) {
    json e = entry("Music", 2000, 1000, 9);
    e[key] = std::move(value);
    return e;
  };
  auto without = [](const char* key) {
    json e = entry("Music", 2000, 1000, 9);
    e.erase(key);
    return e;
  };
  // Each entry breaks one key. 0.0 and 9.0 have whole values but are stored as floating point, so
  // they do not count as integers; 4294967296 and 2147483648 are one past the largest 32-bit
  // unsigned and signed values.
  const json odd[] = {
      without("ownerName"),
      with("ownerName", 5),
      without("layer"),
      with("layer", 0.0),
      with("layer", "0"),
      with("layer", 3),
      without("number"),
      with("number", 9.0),
      with("number", -1),
      with("number", 4294967296LL),
      without("ownerPid"),
      with("ownerPid", "77"),
      with("ownerPid", 2147483648LL),
      without("bounds"),
      with("bounds", json::array({0, 0, 2000, 1000})),
      with("bounds", {{"x", 0}, {"y", 0}, {"width", 2000}}),
      with("bounds", {{"x", 0}, {"y", "0"}, {"width", 2000}, {"height", 1000}}),
  };
  for (const json& bad : odd) {
    // The odd entry is larger and listed first; the ordinary one behind it must still be found.
    auto target = find(json::array({bad, entry("Music", 800, 600, 5)}));
    // Had the odd entry been accepted, its 2000 × 1000 area would have beaten 800 × 600 and the id
    // would be 9 instead of 5.
    ASSERT_TRUE(target) << bad.dump();
    EXPECT_EQ(target->id, 5u) << bad.dump();
  }
}

TEST(FindWindow, AcceptsLimitsOfThe32BitFields) {
  // These are the outermost accepted values, 2^32 - 1 and -2^31. The negative pid also takes the
  // signed branch of the integer reader.
  json e = entry("Music", 800, 600, 4294967295u);
  e["ownerPid"] = -2147483648LL;
  auto target = find(json::array({e}));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->id, 4294967295u);
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would give a wider type.
  EXPECT_EQ(target->pid, -2147483647 - 1);
}

TEST(FindWindow, OnScreenIsFalseWhenAbsentOrNotBoolean) {
  // The null value is a marker for removing the key; the other two are present but of the wrong
  // type.
  for (json flag : {json(), json(1), json("true")}) {
    json e = entry("Music", 800, 600);
    if (flag.is_null())
      e.erase("onScreen");
    else
      e["onScreen"] = flag;
    auto target = find(json::array({e}));
    ASSERT_TRUE(target);
    EXPECT_FALSE(target->onScreen);
  }
}

TEST(FindWindow, LargestAreaWinsAndTheEarlierEntryKeepsATie) {
  json largerOffScreen = entry("Music", 1000, 800, 3);
  largerOffScreen["onScreen"] = false;
  // The areas are 480000, 800000, 800000 and 2073600. The last is the largest but belongs to
  // another owner, and being off screen does not count against the winner.
  auto target = find(json::array({entry("Music", 800, 600, 1), largerOffScreen,
                                  entry("Music", 1600, 500, 4), entry("Other", 1920, 1080, 5)}));
  ASSERT_TRUE(target);
  EXPECT_EQ(target->id, 3u);  // 800000 = 1600 × 500: the earlier one stays
  EXPECT_FALSE(target->onScreen);
}

TEST(FindWindow, NoListOrAnotherShapeGivesNothing) {
  EXPECT_FALSE(find(json()));
  FakeWindowList unavailable;
  EXPECT_FALSE(findWindow(unavailable, "Music"));
  EXPECT_FALSE(find(json::array()));
  EXPECT_FALSE(find(json::object({{"a", 1}})));
  // The first element would qualify alone, but the bare 5 makes the whole list unusable.
  EXPECT_FALSE(find(json::array({entry("Music", 800, 600), 5})));
}

}  // namespace
}  // namespace wintext
