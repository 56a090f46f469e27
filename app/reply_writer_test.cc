/*
 * Checks replyLine() as text and by parsing it back. The parsed value shows that content and
 * number kinds survive, while the text shows the framing a line-based reader depends on. Nothing
 * is written to standard output, as emit() is not called.
 */
#include "app/reply_writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(ReplyLine, IsCompactJsonOnOneLine) {
  // The line feed and control characters inside the string must come out as escapes, or the reply
  // would spread over two lines.
  ReplyMap reply = {{"t", "a\nb\r\x01"}, {"nested", {{"list", {{{"x", 1}}, {{"y", 2.5}}}}}}};
  std::string line = replyLine(reply);
  ASSERT_EQ(line.back(), '\n');
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find(' '), std::string::npos);
  EXPECT_EQ(ReplyMap::parse(line), reply);
}

TEST(ReplyLine, KeepsBooleansIntegersAndFloatsApart) {
  ReplyMap reply = {{"b", true}, {"i", 1}, {"f", 1.0}, {"g", 0.1 + 0.2}};
  ReplyMap back = ReplyMap::parse(replyLine(reply));
  EXPECT_TRUE(back["b"].is_boolean());
  EXPECT_TRUE(back["i"].is_number_integer());
  EXPECT_TRUE(back["f"].is_number_float());
  // Exact comparison is right here: the JSON library prints enough digits to restore the same
  // double.
  EXPECT_EQ(back["g"].get<double>(), 0.1 + 0.2);
  EXPECT_NE(replyLine(reply).find("\"b\":true"), std::string::npos);
  EXPECT_NE(replyLine(reply).find("\"i\":1"), std::string::npos);
}

TEST(ReplyLine, NonFiniteNumbersAndBrokenTextGiveTheFallbackLine) {
  const double values[] = {std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double value : values) {
    // The bad number sits several levels down, so the check has to descend. dump() alone would
    // write null for it without an error.
    ReplyMap reply = {{"regions", {{{"rect", {0.0, 0.0, value, 1.0}}}}}};
    EXPECT_EQ(replyLine(reply), "{\"error\":\"encode\"}\n");
  }
  EXPECT_EQ(replyLine({{"t", "\xff"}}), "{\"error\":\"encode\"}\n");
  // 18 bytes of JSON and the line feed.
  EXPECT_EQ(std::string(fallbackLine()).size(), 19u);
}

}  // namespace
}  // namespace wintext
