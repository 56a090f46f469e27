#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wintext {

/// The argument that follows the first argument equal to `option` (exactly, letter case included),
/// whatever it looks like. Nothing when no argument equals `option` or the first one that does is
/// the last. Later occurrences are never looked at. Position 0, the program's name, is searched
/// too.
std::optional<std::string> flagValue(const std::vector<std::string>& arguments,
                                     std::string_view option);

/// True when any argument equals `option` exactly.
bool hasFlag(const std::vector<std::string>& arguments, std::string_view option);

}  // namespace wintext
