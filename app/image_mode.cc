/*
 * Reads one image file with options taken from the command line and reports the outcome as a
 * single reply. runImageMode() only writes what readImageMode() returns, so callers that want the
 * picture can use the latter without output. Option values that cannot be used fall back to
 * defaults instead of failing; an unreadable image or a failed reading is what gives an error.
 */
#include "app/image_mode.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "app/arguments.h"
#include "app/defaults.h"
#include "app/error_reply.h"
#include "app/request.h"
#include "base/clock.h"
#include "platform/image_functions.h"

namespace wintext {
namespace {

// Equal to kDefaultMinScale, so with neither option given nothing is enlarged.
constexpr double kDefaultScale = 2.0;

/// strtod in the C locale, whatever the process's locale is.
double parseInCLocale(const char* text, char** end) {
  // Created once and kept for the life of the process. In a locale with a decimal comma, plain
  // strtod would stop at the point in "1.5".
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (cLocale == static_cast<locale_t>(0)) return strtod(text, end);
  return strtod_l(text, end, cLocale);
}

// The text must not be empty, which numberValue() checks first.
bool startsWithWhiteSpace(const std::string& text) {
  const char first = text.front();
  return first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' ||
         first == '\r';
}

}  // namespace

double numberValue(const std::optional<std::string>& text, double fallback) {
  // strtod skips leading white space, and for an empty text it would give 0 with nothing left
  // over, so the end check below would catch neither.
  if (!text || text->empty() || startsWithWhiteSpace(*text)) return fallback;
  char* end = nullptr;
  const double value = parseInCLocale(text->c_str(), &end);
  // An embedded NUL ends strtod early and so leaves bytes unread, like any other trailing text.
  if (end != text->c_str() + text->size()) return fallback;
  return value;
}

std::optional<RegionList> decodeRegions(const std::string& text) {
  Result<nlohmann::json> value = parseJson(text, {});
  if (!value) return std::nullopt;
  // Text that is not JSON and JSON of the wrong shape both end as nothing, which readImageMode()
  // treats like a missing option.
  return regionListFrom(*value);
}

ImageModeOutcome readImageMode(const std::vector<std::string>& arguments,
                               const std::string& imagePath, TextRecognizer& recognizer,
                               const std::vector<std::string>& languages) {
  // Starts with exit status 1, so the failure returns need not set it.
  ImageModeOutcome outcome;
  outcome.image = readImageFile(imagePath);
  if (!outcome.image) {
    outcome.error = Error::imageUnreadable();
    outcome.reply = errorReply(*outcome.error);
    return outcome;
  }
  double scale = numberValue(flagValue(arguments, "--scale"), kDefaultScale);
  // Region units need a positive finite number of pixels each; anything else is as unusable as
  // text that is not a number.
  if (!(scale > 0) || !std::isfinite(scale)) scale = kDefaultScale;
  outcome.scale = scale;
  std::optional<RegionList> regions;
  if (const std::optional<std::string> text = flagValue(arguments, "--regions")) {
    regions = decodeRegions(*text);
  }
  const double start = wallClockSeconds();
  // "--fast" counts wherever it stands, even where it was taken as the value of another option.
  const ReadOptions options{
      .scale = scale,
      .regions = std::move(regions),
      .recognition = {.level = hasFlag(arguments, "--fast") ? Level::kFast : Level::kAccurate,
                      .languages = languages},
      .minScale = numberValue(flagValue(arguments, "--min-scale"), kDefaultMinScale)};
  Result<nlohmann::json> records = read(*outcome.image, options, recognizer);
  if (!records) {
    outcome.error = records.error();
    outcome.reply = errorReply(records.error());
    return outcome;
  }
  const double ocrMs = nowMs() - millisecondsFromSeconds(start);
  outcome.reply = {{"regions", std::move(*records)}, {"ocrMs", ocrMs}};
  outcome.exitStatus = 0;
  return outcome;
}

int runImageMode(const std::vector<std::string>& arguments, const std::string& imagePath,
                 TextRecognizer& recognizer, const std::vector<std::string>& languages) {
  ImageModeOutcome outcome = readImageMode(arguments, imagePath, recognizer, languages);
  emit(outcome.reply);
  return outcome.exitStatus;
}

}  // namespace wintext
