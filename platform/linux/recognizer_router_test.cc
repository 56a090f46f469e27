/*
 * Checks the routing with two fake recognisers that record their calls: which one gets a request,
 * that the options arrive unchanged, and that an error comes back as it was given.
 */
#include "platform/linux/recognizer_router.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_text_recognizer.h"

namespace wintext {
namespace {

TEST(RecognizerRouter, SendsWhatPpocrReadsAtTheAccurateLevelToItAndTheRestToTesseract) {
  struct Case {
    Level level;
    std::vector<std::string> languages;
    bool toPpocr;
  } cases[] = {
      {Level::kAccurate, {"zh-Hans", "en-US"}, true},
      {Level::kAccurate, {"en-US"}, true},
      {Level::kAccurate, {"en-US", "de"}, false},
      {Level::kAccurate, {"ja"}, false},
      {Level::kAccurate, {}, false},
      {Level::kFast, {"zh-Hans", "en-US"}, false},
      {Level::kFast, {}, false},
  };
  // Four bytes for each of the 64 pixels, all 255; the routing does not depend on the content.
  const Image image(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255));
  // One unread language is enough to send the whole list to Tesseract: {"en-US", "de"} goes there
  // although the fake reads "en-US". The fast level goes there even with a list that the fake
  // reads in full.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.languages) +
                 (c.level == Level::kFast ? " fast" : " accurate"));
    // Stands for a recogniser that reads these two.
    auto ppocr = std::make_unique<FakeTextRecognizer>(std::vector<std::string>{"zh-Hans", "en-US"});
    auto tesseract = std::make_unique<FakeTextRecognizer>();
    // Taken before the moves; the router then owns the fakes, so these references last as long as
    // it does.
    FakeTextRecognizer& ppocrCalls = *ppocr;
    FakeTextRecognizer& tesseractCalls = *tesseract;
    RecognizerRouter router(std::move(ppocr), std::move(tesseract));
    const RecognitionOptions options{c.level, c.languages};
    ASSERT_TRUE(router.recognize(image, options).ok());
    FakeTextRecognizer& chosen = c.toPpocr ? ppocrCalls : tesseractCalls;
    ASSERT_EQ(chosen.calls().size(), 1u);
    EXPECT_EQ(chosen.calls()[0].options, options);
    // Checks that the other recogniser was not called as well, which the result alone would not
    // show.
    EXPECT_TRUE((c.toPpocr ? tesseractCalls : ppocrCalls).calls().empty());
  }
}

TEST(RecognizerRouter, PassesFailuresOnUnchanged) {
  // The fake must read "en-US", or the request below would go to the other recogniser and the
  // queued error would never be seen.
  auto ppocr = std::make_unique<FakeTextRecognizer>(std::vector<std::string>{"en-US"});
  ppocr->queueAnswer(Error::failure("recognizer: missing model file /x/det.onnx"));
  RecognizerRouter router(std::move(ppocr), std::make_unique<FakeTextRecognizer>());
  const Image image(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255));
  Result<ObservationList> result = router.recognize(image, {Level::kAccurate, {"en-US"}});
  ASSERT_FALSE(result.ok());
  // Comparing the whole error shows that the router neither rewords it nor hides it behind an
  // answer from Tesseract.
  EXPECT_EQ(result.error(), Error::failure("recognizer: missing model file /x/det.onnx"));
}

}  // namespace
}  // namespace wintext
