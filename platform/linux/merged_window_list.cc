/*
 * Joins the entries of all parts into one JSON array in part order, passing over a part that has
 * no answer or whose answer is not an array.
 */
#include "platform/linux/merged_window_list.h"

namespace wintext {

std::optional<nlohmann::json> MergedWindowList::copyWindowInfo() {
  std::optional<nlohmann::json> merged;
  for (const auto& list : parts()) {
    std::optional<nlohmann::json> entries = list->copyWindowInfo();
    if (!entries || !entries->is_array()) continue;
    // Made at the first usable array, even an empty one, so "no windows" stays distinct from "no
    // list to be had".
    if (!merged) merged = nlohmann::json::array();
    for (auto& entry : *entries) merged->push_back(std::move(entry));
  }
  return merged;
}

}  // namespace wintext
