#include "platform/ppocr/reading_order.h"

#include <gtest/gtest.h>

#include <vector>

namespace wintext {
namespace {

TEST(ReadingOrder, RowsTopToBottomEachLeftToRight) {
  struct Case {
    const char* name;
    std::vector<cv::Rect> lines;
    std::vector<int> order;  // indexes into `lines`
  } cases[] = {
      {"one column", {{0, 40, 50, 10}, {0, 0, 50, 10}, {0, 20, 50, 10}}, {1, 2, 0}},
      {"one row", {{200, 0, 50, 10}, {0, 0, 50, 10}, {100, 0, 50, 10}}, {1, 2, 0}},
      // Lines of one row at slightly different heights (other fonts, a badge).
      {"uneven row", {{100, 4, 50, 12}, {0, 0, 50, 10}}, {1, 0}},
      // Overlapping by less than half of the lower one: another row.
      {"barely overlapping", {{0, 8, 50, 10}, {100, 0, 50, 10}}, {1, 0}},
      // Exactly half: the same row.
      {"half overlapping", {{0, 5, 50, 10}, {100, 0, 50, 10}}, {0, 1}},
      // A tall line shares the row of a short one beside it.
      {"tall beside short", {{100, 0, 50, 40}, {0, 10, 50, 10}}, {1, 0}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<cv::Rect> expected;
    for (int index : c.order) expected.push_back(c.lines[index]);
    EXPECT_EQ(inReadingOrder(c.lines), expected);
  }
}

}  // namespace
}  // namespace wintext
