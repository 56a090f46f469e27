/*
 * Options match whole arguments only, so "--scale=3" is not found under "--scale".
 */
#include "app/arguments.h"

#include <algorithm>

namespace wintext {

std::optional<std::string> flagValue(const std::vector<std::string>& arguments,
                                     std::string_view option) {
  auto first = std::find(arguments.begin(), arguments.end(), option);
  // The end check must come first, since std::next may not be applied to end().
  if (first == arguments.end() || std::next(first) == arguments.end()) return std::nullopt;
  return *std::next(first);
}

bool hasFlag(const std::vector<std::string>& arguments, std::string_view option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

}  // namespace wintext
