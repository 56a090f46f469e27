#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace wintext {

/// What wintext-overlay was asked to do.
struct OverlayCommand {
  /// Set when the window of this owner is pictured.
  std::optional<std::string> owner;
  /// Set when this image file is pictured.
  std::optional<std::string> imagePath;
  /// Where the PNG goes.
  std::string outPath;
  /// Whether the picture's regions are read (always for an image; for a window when any reading
  /// option or "--read" is given).
  bool read = false;
  /// The reading options, as validated text ready for the helper's own decoders.
  std::optional<std::string> regions;
  std::optional<std::string> scale;
  std::optional<std::string> minScale;
  std::optional<std::vector<std::string>> languages;
  bool fast = false;
  bool help = false;
  bool version = false;
};

/// Parses the tool's arguments (position 0, the program, excluded). Options may come in any order
/// around the one output path; every option is given once. Fails with a message for a person on
/// unknown options, missing or unusable values, "--scale" with a window, or a missing or extra
/// output path.
Result<OverlayCommand> parseOverlayCommand(const std::vector<std::string>& arguments);

/// The one-line "ocr" request the helper would get for `command` (which names an owner).
std::string ocrRequestLine(const OverlayCommand& command);

/// The arguments the helper's image mode would get for `command` (which names an image file).
std::vector<std::string> imageModeArguments(const OverlayCommand& command);

}  // namespace wintext
