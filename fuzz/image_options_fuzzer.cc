// The image mode's option values: "--regions" text and the number rule, read over a small image
// with a scripted recogniser. Whatever the text, decoding must not crash and the reply must be
// writable.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/image_mode.h"
#include "app/reply_writer.h"
#include "platform/fake/fake_text_recognizer.h"
#include "reading/read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const wintext::Image image(64, 48, std::vector<std::uint8_t>(64 * 48 * 4, 200));
  const std::string text(reinterpret_cast<const char*>(data), size);

  const double number = wintext::numberValue(text, 2.0);
  if (std::isnan(number) && text.find_first_of("nN") == std::string::npos) std::abort();

  std::optional<wintext::RegionList> regions = wintext::decodeRegions(text);
  if (regions) {
    for (const std::vector<double>& region : *regions) {
      for (double value : region) {
        if (!std::isfinite(value)) std::abort();
      }
    }
  }
  // The text as a scale, and the same text as regions, over the image.
  double scale = number > 0 && std::isfinite(number) ? number : 2.0;
  wintext::FakeTextRecognizer recognizer;
  wintext::FakeObservation line{{0.1, 0.1, 0.5, 0.5}, wintext::FakeCandidate("a b", 0.5f)};
  recognizer.queueAnswer(wintext::makeFakeObservations({line}));
  wintext::Result<nlohmann::json> records =
      wintext::read(image,
                    {.scale = scale,
                     .regions = regions,
                     .recognition = {wintext::Level::kAccurate, {"en"}},
                     .minScale = number},
                    recognizer);
  if (records) {
    const std::string line = wintext::replyLine({{"regions", *records}, {"ocrMs", 0.0}});
    if (line == wintext::fallbackLine()) std::abort();
  }
  return 0;
}
