#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/reply_writer.h"
#include "platform/text_recognizer.h"
#include "reading/read.h"

namespace wintext {

/// A number option's value: the whole text read as a C-locale strtod number (hexadecimal, infinity
/// and not-a-number included), or `fallback` when the text is absent, empty, starts with white
/// space or has anything left over.
double numberValue(const std::optional<std::string>& text, double fallback);

/// The "--regions" value: a JSON array of arrays of numbers, or nothing when the text is anything
/// else.
std::optional<RegionList> decodeRegions(const std::string& text);

/// One image-mode reading: the reply, the exit status that goes with it and the image read.
struct ImageModeOutcome {
  /// Exactly the reply line's object: {"regions", "ocrMs"} or {"error"}.
  ReplyMap reply;
  /// 0 after a successful reading, 1 otherwise.
  int exitStatus = 1;
  /// What went wrong when the reply is an error; nothing after a successful reading.
  std::optional<Error> error;
  /// The image file's pixels; nothing when it cannot be read as an image.
  std::optional<Image> image;
  /// The image pixels per region unit the reading used.
  double scale = 0;
};

/// Reads the image file at `imagePath` as runImageMode does, without writing anything.
ImageModeOutcome readImageMode(const std::vector<std::string>& arguments,
                               const std::string& imagePath, TextRecognizer& recognizer,
                               const std::vector<std::string>& languages);

/// Reads the image file at `imagePath` once with the options in `arguments` ("--scale",
/// "--regions", "--fast", "--min-scale") and `languages`, writes exactly one reply line and returns
/// the exit status: 0 after a successful reading, 1 when the file cannot be read as an image or the
/// reading fails.
int runImageMode(const std::vector<std::string>& arguments, const std::string& imagePath,
                 TextRecognizer& recognizer, const std::vector<std::string>& languages);

}  // namespace wintext
