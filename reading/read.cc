#include "reading/read.h"

#include <cmath>

#include "reading/describe.h"
#include "reading/geometry.h"

namespace wintext {
namespace {

std::vector<Rect> rectanglesToRead(const Image& image, double scale,
                                   const std::optional<RegionList>& regions) {
  if (!regions) return {Rect{0, 0, image.width() / scale, image.height() / scale}};
  std::vector<Rect> rectangles;
  for (const std::vector<double>& region : *regions) {
    if (region.size() != 4) continue;
    rectangles.push_back(Rect{region[0], region[1], region[2], region[3]});
  }
  return rectangles;
}

double enlargementFactor(double minScale, double scale) {
  const double factor = minScale / scale;
  if (!(factor < 4)) return 4;
  return factor;
}

/// True when every number in `value`, at any depth, is finite: a reply cannot carry others.
bool allNumbersFinite(const nlohmann::json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (!value.is_structured()) return true;
  for (const auto& element : value) {
    if (!allNumbersFinite(element)) return false;
  }
  return true;
}

}  // namespace

Result<nlohmann::json> read(const Image& image, const ReadOptions& options,
                            TextRecognizer& recognizer) {
  const double scale = options.scale;
  if (!(scale > 0) || !std::isfinite(scale)) {
    return Error::failure("reading: scale is not a positive finite number");
  }
  const std::vector<Rect> rectangles = rectanglesToRead(image, scale, options.regions);
  // Each region costs a recognition; a list far beyond any real layout would hold the helper
  // for hours, so it is refused as a whole.
  if (rectangles.size() > kMaxRegions) {
    return Error::failure("reading: too many regions (" + std::to_string(rectangles.size()) +
                          "; at most " + std::to_string(kMaxRegions) + ")");
  }
  const double factor = enlargementFactor(options.minScale, scale);
  // The fast level keeps the recogniser's default languages: the list never reaches it.
  RecognitionOptions recognition = options.recognition;
  if (recognition.level == Level::kFast) recognition.languages.clear();
  nlohmann::json records = nlohmann::json::array();
  for (const Rect& rectangle : rectangles) {
    nlohmann::json record = {{"rect",
                              {r1(minX(rectangle)), r1(minY(rectangle)), r1(widthOf(rectangle)),
                               r1(heightOf(rectangle))}},
                             {"texts", nlohmann::json::array()}};
    if (std::optional<Crop> cut = crop(image, rectangle, scale)) {
      const Image enlarged = enlarge(cut->image, factor);
      Result<ObservationList> observations = recognizer.recognize(enlarged, recognition);
      if (!observations) return observations.error();
      record["texts"] = describe(*observations, cut->area);
    }
    // Only a scale or region far outside any real screen gets here.
    if (!allNumbersFinite(record)) {
      return Error::failure("reading: a region's coordinates are out of range");
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace wintext
