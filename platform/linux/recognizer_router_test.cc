#include "platform/linux/recognizer_router.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_text_recognizer.h"

namespace wintext {
namespace {

TEST(RecognizerRouter, SendsChineseAndEnglishAtTheAccurateLevelToPpocrAndTheRestToTesseract) {
  struct Case {
    bool fast;
    std::vector<std::string> languages;
    bool toPpocr;
  } cases[] = {
      {false, {"zh-Hans", "en-US"}, true},
      {false, {"en"}, true},
      {false, {"EN_gb", "zh_CN", "zh"}, true},
      {false, {"zh-Hant"}, false},
      {false, {"en-US", "de"}, false},
      {false, {"ja"}, false},
      {false, {"xx"}, false},
      {false, {}, false},
      {true, {"zh-Hans", "en-US"}, false},
      {true, {}, false},
  };
  const Image image(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.languages) + (c.fast ? " fast" : " accurate"));
    auto ppocr = std::make_unique<FakeTextRecognizer>();
    auto tesseract = std::make_unique<FakeTextRecognizer>();
    FakeTextRecognizer& ppocrCalls = *ppocr;
    FakeTextRecognizer& tesseractCalls = *tesseract;
    RecognizerRouter router(std::move(ppocr), std::move(tesseract));
    ASSERT_TRUE(router.recognize(image, c.fast, c.languages).ok());
    FakeTextRecognizer& chosen = c.toPpocr ? ppocrCalls : tesseractCalls;
    ASSERT_EQ(chosen.calls().size(), 1u);
    EXPECT_EQ(chosen.calls()[0].languages, c.languages);
    EXPECT_EQ(chosen.calls()[0].fast, c.fast);
    EXPECT_TRUE((c.toPpocr ? tesseractCalls : ppocrCalls).calls().empty());
  }
}

TEST(RecognizerRouter, PassesFailuresOnUnchanged) {
  auto ppocr = std::make_unique<FakeTextRecognizer>();
  ppocr->queueAnswer(Error::failure("recognizer: missing model file /x/det.onnx"));
  RecognizerRouter router(std::move(ppocr), std::make_unique<FakeTextRecognizer>());
  const Image image(8, 8, std::vector<std::uint8_t>(8 * 8 * 4, 255));
  Result<ObservationList> result = router.recognize(image, false, {"en-US"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), Error::failure("recognizer: missing model file /x/det.onnx"));
}

}  // namespace
}  // namespace wintext
