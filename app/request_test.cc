/*
 * Checks decodeRequest() from the bytes of a line to the decoded fields or the error text.
 * Successful cases compare the optionals, since later code applies defaults to absent fields and
 * must be able to tell them from empty ones. Failing cases compare the whole description, because
 * it names the field at fault.
 */
#include "app/request.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

TEST(DecodeRequest, KeepsAbsentNullAndEmptyApart) {
  Result<Request> bare = decodeRequest(R"({"cmd":"access"})");
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(bare->cmd, "access");
  EXPECT_FALSE(bare->owner || bare->level || bare->regions || bare->languages || bare->minScale);

  Result<Request> nulls = decodeRequest(R"({"cmd":"ocr","owner":null,"level":null})");
  ASSERT_TRUE(nulls.ok());
  EXPECT_FALSE(nulls->owner || nulls->level);

  Result<Request> empty =
      decodeRequest(R"({"cmd":"ocr","owner":"","languages":[],"regions":[],"minScale":0})");
  ASSERT_TRUE(empty.ok());
  // An absent optional is unequal to any value, so these comparisons also prove that the field is
  // present.
  EXPECT_EQ(empty->owner, "");
  EXPECT_EQ(empty->languages, std::vector<std::string>());
  EXPECT_EQ(empty->regions, RegionList());
  EXPECT_EQ(empty->minScale, 0.0);
}

TEST(DecodeRequest, ReadsValuesAsSent) {
  // Puts "cmd" last to show that key order does not matter. "other" is dropped during parsing
  // because it is not among the kept keys.
  Result<Request> request = decodeRequest(
      R"({"minScale":-2.5,"regions":[[0,0,100,50],[1,2,3],[]],"languages":["zh-Hans","en-US"],)"
      R"("level":"FAST","owner":" Name ","cmd":"ocr","other":{"deep":[1]}})");
  ASSERT_TRUE(request.ok());
  EXPECT_EQ(request->owner, " Name ");
  EXPECT_EQ(request->level, "FAST");
  // Decoding does not check how many numbers a region has: rows of four, three and none all pass.
  EXPECT_EQ(request->regions, (RegionList{{0, 0, 100, 50}, {1, 2, 3}, {}}));
  EXPECT_EQ(request->languages, (std::vector<std::string>{"zh-Hans", "en-US"}));
  EXPECT_EQ(request->minScale, -2.5);

  Result<Request> integerAndFloat = decodeRequest(R"({"cmd":"ocr","regions":[[4,4.0,1e1,-0]]})");
  ASSERT_TRUE(integerAndFloat.ok());
  // 4 and 4.0 become the same double, 1e1 becomes 10, and negative zero compares equal to 0.
  EXPECT_EQ(integerAndFloat->regions, (RegionList{{4, 4, 10, 0}}));
}

TEST(DecodeRequest, FailsOnTheFirstFieldThatBreaksItsRule) {
  struct Case {
    const char* line;
    const char* description;
  };
  // With both "owner" and "level" wrong, the error names "owner", which is read first. "Cmd" is
  // filtered out as an unknown key, so "cmd" counts as missing. A null "cmd" is refused, although
  // null is accepted for the optional fields.
  const Case cases[] = {
      {R"({"cmd":1})", "request: \"cmd\" must be a string"},
      {R"({"Cmd":"access"})", "request: \"cmd\" is missing"},
      {R"({"cmd":null})", "request: \"cmd\" must be a string"},
      {R"({"cmd":"ocr","owner":5,"level":6})", "request: \"owner\" must be a string"},
      {R"({"cmd":"ocr","level":["fast"]})", "request: \"level\" must be a string"},
      {R"({"cmd":"ocr","regions":[[1,null,3,4]]})",
       "request: \"regions\" must be an array of arrays of numbers"},
      {R"({"cmd":"ocr","regions":[[true]]})",
       "request: \"regions\" must be an array of arrays of numbers"},
      {R"({"cmd":"ocr","languages":[1]})", "request: \"languages\" must be an array of strings"},
      {R"({"cmd":"ocr","minScale":"2"})", "request: \"minScale\" must be a number"},
      {R"({"cmd":"ocr","minScale":false})", "request: \"minScale\" must be a number"},
      {R"([{"cmd":"ocr"}])", "request: not a JSON object"},
      {R"({"cmd":"ocr","minScale":1e999})", "request: a number is out of range"},
  };
  for (const Case& c : cases) {
    Result<Request> request = decodeRequest(c.line);
    // Stops the test on an unexpected success, before error() is called on a result that holds
    // none.
    ASSERT_FALSE(request.ok()) << c.line;
    EXPECT_EQ(request.error().code(), ErrorCode::kFailed);
    EXPECT_EQ(request.error().text(), c.description) << c.line;
  }
  // The object itself is complete; the stray x after it must still fail the line.
  Result<Request> syntax = decodeRequest(R"({"cmd":"access"} x)");
  ASSERT_FALSE(syntax.ok());
  // rfind() from position 0 can match only at the start. The rest of the text holds a byte
  // position and is left open.
  EXPECT_EQ(syntax.error().text().rfind("request: not valid JSON", 0), 0u);
}

}  // namespace
}  // namespace wintext
