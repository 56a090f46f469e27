/*
 * Pins down how argument lists become an OverlayCommand and what that command is then turned into.
 * Refused lists are checked by their exact message, since the tool prints that text to the person.
 * Accepted ones go on through ocrRequestLine for a window or imageModeArguments for an image, and
 * the result is compared literally. A change of wording, key order or argument order therefore
 * shows up here.
 */
#include "overlay/command_line.h"

#include <gtest/gtest.h>

namespace wintext {
namespace {

using Arguments = std::vector<std::string>;

// Each row is refused for one stated reason. In the row "--window", "--fast", "out.png" the word
// after --window looks like an option, so it is not taken as the owner's name.
TEST(OverlayCommandLine, RejectsBadArgumentsWithAMessage) {
  struct Case {
    Arguments arguments;
    std::string message;
  } cases[] = {
      {{}, "give either --window OWNER or --image FILE"},
      {{"out.png"}, "give either --window OWNER or --image FILE"},
      {{"--window", "A", "--image", "b.png", "out.png"},
       "give either --window OWNER or --image FILE"},
      {{"--window", "A"}, "missing the output path OUT.png"},
      {{"--window", "A", "a.png", "b.png"}, "one output path only, not 'b.png'"},
      {{"--window"}, "--window wants a value"},
      {{"--window", "--fast", "out.png"}, "--window wants a value"},
      {{"--window", "A", "--bogus", "out.png"}, "unknown option --bogus"},
      {{"--window", "A", "--fast", "--fast", "out.png"}, "--fast is given twice"},
      {{"--window", "A", "--scale", "2", "out.png"},
       "--scale is for images; a window's scale is measured"},
      {{"--image", "a.png", "--languages", "en-US", "out.png"},
       "--languages is for windows; images are read in the default languages"},
      {{"--window", "A", "--languages", "en-US,", "out.png"},
       "--languages wants a list like zh-Hans,en-US"},
      {{"--image", "a.png", "--regions", "[[1,2,3,4]", "out.png"},
       "--regions wants a JSON array like [[10,40,200,22],[10,64,200,20]]"},
      {{"--image", "a.png", "--regions", "[[1,\"2\"]]", "out.png"},
       "--regions wants a JSON array like [[10,40,200,22],[10,64,200,20]]"},
      {{"--image", "a.png", "--scale", "0", "out.png"}, "--scale wants a positive number, not '0'"},
      {{"--image", "a.png", "--min-scale", "2x", "out.png"},
       "--min-scale wants a number, not '2x'"},
  };
  for (const Case& test : cases) {
    Result<OverlayCommand> command = parseOverlayCommand(test.arguments);
    // The assertion leaves the test at once if a row parses, because error() is only meaningful on
    // a failed result.
    ASSERT_FALSE(command) << test.message;
    EXPECT_EQ(command.error().text(), test.message);
  }
}

// Requests are compared as text, so the expected keys stand in alphabetical order, whatever order
// the options came in. "--min-scale 3" appears as 3.0, while the numbers inside regions keep the
// form they were typed in.
TEST(OverlayCommandLine, WindowRequestsAreTheHelpersOwn) {
  struct Case {
    Arguments arguments;
    bool read;
    std::string request;
  } cases[] = {
      {{"out.png", "--window", "Music"}, false, R"({"cmd":"ocr","owner":"Music"})"},
      {{"--window", "Music", "--read", "out.png"}, true, R"({"cmd":"ocr","owner":"Music"})"},
      {{"--window", "Music", "--regions", "[[1,2,3,4.5],[]]", "--languages", "en-US,zh-Hans",
        "--fast", "--min-scale", "3", "out.png"},
       true,
       R"({"cmd":"ocr","languages":["en-US","zh-Hans"],"level":"fast","minScale":3.0,)"
       R"("owner":"Music","regions":[[1,2,3,4.5],[]]})"},
  };
  for (const Case& test : cases) {
    Result<OverlayCommand> command = parseOverlayCommand(test.arguments);
    ASSERT_TRUE(command) << command.error().text();
    EXPECT_EQ(command->outPath, "out.png");
    // The first two rows give the same request and differ only in this flag, so the choice to read
    // never shows in the request line.
    EXPECT_EQ(command->read, test.read);
    EXPECT_EQ(ocrRequestLine(*command), test.request);
  }
}

TEST(OverlayCommandLine, ImagesAlwaysReadWithTheImageModesOptions) {
  Result<OverlayCommand> plain = parseOverlayCommand({"--image", "a.png", "out.png"});
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->read);
  EXPECT_EQ(imageModeArguments(*plain), (Arguments{"wintext", "--image", "a.png"}));

  Result<OverlayCommand> full = parseOverlayCommand(
      {"--fast", "--image", "a.png", "--scale", "1", "--min-scale", "3", "--regions", "[]", "o"});
  ASSERT_TRUE(full);
  // The order is fixed by the function and not by the person: --fast came first in the input and
  // comes last here. Numbers stay the text that was typed, "1" and "3".
  EXPECT_EQ(imageModeArguments(*full),
            (Arguments{"wintext", "--image", "a.png", "--scale", "1", "--regions", "[]",
                       "--min-scale", "3", "--fast"}));

  // --help does not rescue a line that also holds an unknown option, but alone it needs neither a
  // window, an image nor an output path.
  Result<OverlayCommand> help = parseOverlayCommand({"--bogus-free", "--help"});
  EXPECT_FALSE(help);
  Result<OverlayCommand> helpOnly = parseOverlayCommand({"--help"});
  ASSERT_TRUE(helpOnly);
  EXPECT_TRUE(helpOnly->help);
  Result<OverlayCommand> versionOnly = parseOverlayCommand({"--version"});
  ASSERT_TRUE(versionOnly);
  EXPECT_TRUE(versionOnly->version);
  EXPECT_FALSE(parseOverlayCommand({"--version", "--version"}));
}

}  // namespace
}  // namespace wintext
