#include "app/request.h"

#include <algorithm>

namespace wintext {
namespace {

using json = nlohmann::json;

const std::vector<std::string> kRequestKeys = {"cmd",     "owner",     "level",
                                               "regions", "languages", "minScale"};

std::optional<std::vector<std::string>> stringListFrom(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> strings;
  strings.reserve(value.size());
  for (const json& element : value) {
    if (!element.is_string()) return std::nullopt;
    strings.push_back(element.get<std::string>());
  }
  return strings;
}

Error fieldError(const char* key, const char* expected) {
  return Error::failure(std::string("request: \"") + key + "\" must be " + expected);
}

/// Reads optional members of one object into fields, in the order asked. A missing key and null
/// leave the field absent; the first member that `convert` refuses is the error, and the members
/// after it are not read.
class OptionalFields {
 public:
  explicit OptionalFields(const json& object) : object_(object) {}

  template <class T, class Convert>
  void read(const char* key, const char* expected, Convert convert, std::optional<T>& field) {
    if (!outcome_) return;
    auto member = object_.find(key);
    if (member == object_.end() || member->is_null()) return;
    field = convert(*member);
    if (!field) outcome_ = fieldError(key, expected);
  }

  const Result<void>& outcome() const { return outcome_; }

 private:
  const json& object_;
  Result<void> outcome_;
};

std::optional<std::string> stringFrom(const json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::optional<double> numberFrom(const json& value) {
  if (!value.is_number()) return std::nullopt;
  return value.get<double>();
}

Error syntaxError(std::size_t byte) {
  return Error::failure("request: not valid JSON (syntax error at byte " + std::to_string(byte) +
                        ")");
}

}  // namespace

std::optional<RegionList> regionListFrom(const json& value) {
  if (!value.is_array()) return std::nullopt;
  RegionList regions;
  regions.reserve(value.size());
  for (const json& inner : value) {
    if (!inner.is_array()) return std::nullopt;
    std::vector<double>& region = regions.emplace_back();
    region.reserve(inner.size());
    for (const json& number : inner) {
      if (!number.is_number()) return std::nullopt;
      region.push_back(number.get<double>());
    }
  }
  return regions;
}

Result<json> parseJson(std::string_view bytes, const std::vector<std::string>& keptKeys) {
  // Members of the top-level object under other keys are dropped as they are parsed; nested values
  // are still checked for syntax.
  json::parser_callback_t keep = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1) {
      return std::find(keptKeys.begin(), keptKeys.end(), parsed.get_ref<const std::string&>()) !=
             keptKeys.end();
    }
    return true;
  };
  json value;
  try {
    value = json::parse(bytes.begin(), bytes.end(), keep);
  } catch (const json::parse_error& error) {
    return syntaxError(error.byte);
  } catch (const json::exception&) {
    // The parser refuses numbers beyond the range of a 64-bit float this way.
    return Error::failure("request: a number is out of range");
  }
  // The parser takes a NUL byte outside a string for the end of the text, as in a C string. The
  // text goes on after it, so a value that parsed is followed by a stray byte there: the first
  // NUL, since one inside a string or before the value is a syntax error of its own.
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string_view::npos) return syntaxError(nul + 1);
  return value;
}

Result<Request> decodeRequest(std::string_view bytes) {
  Result<json> parsed = parseJson(bytes, kRequestKeys);
  if (!parsed) return parsed.error();
  const json& object = *parsed;
  if (!object.is_object()) return Error::failure("request: not a JSON object");

  Request request;
  auto cmd = object.find("cmd");
  if (cmd == object.end()) return Error::failure("request: \"cmd\" is missing");
  if (!cmd->is_string()) return fieldError("cmd", "a string");
  request.cmd = cmd->get<std::string>();

  OptionalFields fields(object);
  fields.read("owner", "a string", stringFrom, request.owner);
  fields.read("level", "a string", stringFrom, request.level);
  fields.read("regions", "an array of arrays of numbers", regionListFrom, request.regions);
  fields.read("languages", "an array of strings", stringListFrom, request.languages);
  fields.read("minScale", "a number", numberFrom, request.minScale);
  if (!fields.outcome()) return fields.outcome().error();
  return request;
}

}  // namespace wintext
