#include "app/helper.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_permission.h"

namespace wintext {
namespace {

TEST(Helper, AccessAndRequestAnswerFromTheirOwnPermissionCall) {
  for (bool granted : {true, false}) {
    FakePermission permission(granted);
    Helper helper({.permission = permission});
    EXPECT_EQ(helper.handle(R"({"cmd":"access","extra":[1]})"), ReplyMap({{"granted", granted}}));
    EXPECT_EQ(permission.preflights, 1);
    EXPECT_EQ(permission.requests, 0);
    EXPECT_EQ(helper.handle(R"({"cmd":"request"})"), ReplyMap({{"granted", granted}}));
    EXPECT_EQ(permission.requests, 1);
    EXPECT_TRUE(helper.handle(R"({"cmd":"access"})")["granted"].is_boolean());
  }
}

TEST(Helper, DecodesTheWholeLineBeforeDispatching) {
  FakePermission permission;
  Helper helper({.permission = permission});
  ReplyMap reply = helper.handle(R"({"cmd":"access","owner":5})");
  EXPECT_EQ(reply, ReplyMap({{"error", "FAILED: request: \"owner\" must be a string"}}));
  EXPECT_EQ(permission.preflights, 0);
  EXPECT_EQ(helper.handle(R"({"cmd":"Access"})"), ReplyMap({{"error", "UNKNOWN_COMMAND"}}));
}

}  // namespace
}  // namespace wintext
