/*
 * Turns the overlay program's arguments into a checked OverlayCommand, and that command into the
 * form its reading needs: a JSON request line for a window, or an argument list for the image
 * mode. Parsing first collects options one by one, then checks how they combine, and stops at the
 * first error. Regions and numbers stay as text in the command after being checked. The two
 * builders repeat none of those checks, so they need a command that parsing accepted.
 */
#include "overlay/command_line.h"

#include <cmath>
#include <set>

#include "app/image_mode.h"

namespace wintext {
namespace {

// An option must be in exactly one of these two sets: this one makes the parser consume the next
// argument, while a name in neither is refused as unknown.
const std::set<std::string> kValueOptions = {"--window", "--image",     "--regions",
                                             "--scale",  "--min-scale", "--languages"};
const std::set<std::string> kSwitches = {"--fast", "--read", "--help", "--version"};

// Splits at commas and refuses empty pieces, so "", "en,,ja" and "en," all fail. For "en," the
// second round starts at 3, the text's size, where substr still gives an empty string.
Result<std::vector<std::string>> languageList(const std::string& text) {
  std::vector<std::string> languages;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    // At the last piece comma is npos, and npos - start is still large enough for substr to take
    // the rest of the text.
    const std::string language = text.substr(start, comma - start);
    if (language.empty()) return Error::failure("--languages wants a list like zh-Hans,en-US");
    languages.push_back(language);
    if (comma == std::string::npos) return languages;
    start = comma + 1;
  }
}

// An absent option passes. NAN as the fallback lets the finiteness test refuse unreadable text
// along with infinities; with positive set, 0 and below are refused too.
Result<void> checkNumber(const std::optional<std::string>& text, const char* option,
                         bool positive) {
  if (!text) return {};
  const double value = numberValue(*text, NAN);
  if (!std::isfinite(value) || (positive && !(value > 0))) {
    return Error::failure(std::string(option) + " wants a " + (positive ? "positive " : "") +
                          "number, not '" + *text + "'");
  }
  return {};
}

}  // namespace

Result<OverlayCommand> parseOverlayCommand(const std::vector<std::string>& arguments) {
  OverlayCommand command;
  std::set<std::string> seen;
  std::vector<std::string> positional;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    const bool takesValue = kValueOptions.contains(argument);
    if (!takesValue && !kSwitches.contains(argument)) {
      // A lone "-" is too short to count as an option and becomes a positional argument.
      if (argument.size() > 1 && argument.front() == '-') {
        return Error::failure("unknown option " + argument);
      }
      positional.push_back(argument);
      continue;
    }
    // Applies to switches as well as to options with values, so no later value can silently
    // replace an earlier one.
    if (!seen.insert(argument).second) return Error::failure(argument + " is given twice");
    if (argument == "--help") command.help = true;
    if (argument == "--version") command.version = true;
    if (argument == "--fast") command.fast = true;
    if (argument == "--read") command.read = true;
    if (!takesValue) continue;
    // An option name in a value's place is a forgotten value, not a file or owner called so.
    if (index + 1 == arguments.size() || kValueOptions.contains(arguments[index + 1]) ||
        kSwitches.contains(arguments[index + 1])) {
      return Error::failure(argument + " wants a value");
    }
    // Advancing index here keeps the loop from reading the value again as an argument of its own.
    const std::string& value = arguments[++index];
    if (argument == "--window") command.owner = value;
    if (argument == "--image") command.imagePath = value;
    if (argument == "--regions") command.regions = value;
    if (argument == "--scale") command.scale = value;
    if (argument == "--min-scale") command.minScale = value;
    if (argument == "--languages") {
      Result<std::vector<std::string>> languages = languageList(value);
      if (!languages) return languages.error();
      command.languages = std::move(*languages);
    }
  }
  // Returns before the source and output path are required, so "--help" works alone; a mistake
  // found in the loop is still reported first.
  if (command.help || command.version) return command;

  // Equal has_value() results mean that both or neither were given.
  if (command.owner.has_value() == command.imagePath.has_value()) {
    return Error::failure("give either --window OWNER or --image FILE");
  }
  if (positional.size() != 1) {
    return Error::failure(positional.empty() ? "missing the output path OUT.png"
                                             : "one output path only, not '" + positional[1] + "'");
  }
  command.outPath = positional.front();
  if (command.owner && command.scale) {
    return Error::failure("--scale is for images; a window's scale is measured");
  }
  if (command.imagePath && command.languages) {
    return Error::failure("--languages is for windows; images are read in the default languages");
  }
  // Tested here because ocrRequestLine parses this text with a call that throws on malformed JSON.
  if (command.regions && !decodeRegions(*command.regions)) {
    return Error::failure("--regions wants a JSON array like [[10,40,200,22],[10,64,200,20]]");
  }
  if (Result<void> ok = checkNumber(command.scale, "--scale", true); !ok) return ok.error();
  if (Result<void> ok = checkNumber(command.minScale, "--min-scale", false); !ok) return ok.error();
  // Options that only matter to a reading switch it on, so "--window X --fast out.png" reads
  // without "--read". Scale needs no mention, as it is accepted only with an image, which already
  // implies reading.
  if (command.imagePath || command.regions || command.minScale || command.languages ||
      command.fast) {
    command.read = true;
  }
  return command;
}

// Gives compact JSON without a closing line feed. Optional fields are left out rather than sent as
// null.
std::string ocrRequestLine(const OverlayCommand& command) {
  nlohmann::json request = {{"cmd", "ocr"}, {"owner", command.owner.value_or("")}};
  if (command.regions) request["regions"] = nlohmann::json::parse(*command.regions);
  if (command.languages) request["languages"] = *command.languages;
  if (command.fast) request["level"] = "fast";
  // Sent as a number, not as the typed text; NAN cannot come out here, since checkNumber has
  // already refused such text.
  if (command.minScale) request["minScale"] = numberValue(*command.minScale, NAN);
  return request.dump();
}

// The first element takes the place of the program name, as in argv. Values go on as the text the
// user typed, and languages are absent because parsing refuses them with an image.
std::vector<std::string> imageModeArguments(const OverlayCommand& command) {
  std::vector<std::string> arguments = {"wintext", "--image", command.imagePath.value_or("")};
  auto add = [&arguments](const char* option, const std::optional<std::string>& value) {
    if (!value) return;
    arguments.push_back(option);
    arguments.push_back(*value);
  };
  add("--scale", command.scale);
  add("--regions", command.regions);
  add("--min-scale", command.minScale);
  if (command.fast) arguments.push_back("--fast");
  return arguments;
}

}  // namespace wintext
