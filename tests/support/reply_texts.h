#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wintext::testing {

/// The texts read in each region of an "ocr" or image-mode reply, in reply order: a region's lines
/// joined by single spaces ("" for a region where nothing was read).
std::vector<std::string> regionTexts(const nlohmann::json& reply);

}  // namespace wintext::testing
