/*
 * Feeds pairs of scripted lists to a MergedWindowList and compares the joined result, covering
 * order, a missing list, a wrong JSON type and no list at all.
 */
#include "platform/linux/merged_window_list.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_window_list.h"

namespace wintext {
namespace {

using nlohmann::json;

TEST(MergedWindowList, JoinsTheListsThatCanBeHadInOrder) {
  // The innermost braces are a key and its value, so each entry is an object such as {"number":
  // 7}.
  const json compositor = json::array({{{"number", 2147483648u}}});
  const json xwayland = json::array({{{"number", 7}}, {{"number", 8}}});
  struct Case {
    const char* name;
    std::optional<json> first, second, expected;
  } cases[] = {
      {"both", compositor, xwayland, json::array({compositor[0], xwayland[0], xwayland[1]})},
      {"first missing", std::nullopt, xwayland, xwayland},
      {"second not an array", compositor, json::object(), compositor},
      {"none", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<WindowList>> lists;
    lists.push_back(std::make_unique<FakeWindowList>(c.first));
    // In the third case this list is an empty object: present but not an array, so it must add
    // nothing and leave the first list's entry intact.
    lists.push_back(std::make_unique<FakeWindowList>(c.second));
    EXPECT_EQ(MergedWindowList(std::move(lists)).copyWindowInfo(), c.expected);
  }
}

}  // namespace
}  // namespace wintext
