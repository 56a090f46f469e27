/*
 * Pins the exact wire text of each error, one table row per Error factory, and checks that
 * errorReply wraps the same text.
 */
#include "app/error_reply.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

// The last row shows that a failure's own text, colon included, follows the prefix unchanged.
TEST(ErrorReplyTest, EachCodeHasItsWireText) {
  const struct {
    Error error;
    const char* text;
  } cases[] = {
      {Error::screenRecordingPermission(), "SCREEN_RECORDING_PERMISSION"},
      {Error::windowNotShareable(), "WINDOW_NOT_SHAREABLE"},
      {Error::captureFailed(), "CAPTURE_FAILED"},
      {Error::unknownCommand(), "UNKNOWN_COMMAND"},
      {Error::imageUnreadable(), "cannot read image"},
      {Error::encodingFailed(), "encode"},
      {Error::failure("recognizer: no model"), "FAILED: recognizer: no model"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorText(c.error), c.text);
    EXPECT_EQ(errorReply(c.error), ReplyMap({{"error", c.text}}));
  }
}

}  // namespace
}  // namespace wintext
