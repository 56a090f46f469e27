/*
 * Flattens an OCR reply into one string per region; a reply without the expected keys throws
 * instead of passing for empty text.
 */
#include "tests/support/reply_texts.h"

namespace wintext::testing {

std::vector<std::string> regionTexts(const nlohmann::json& reply) {
  std::vector<std::string> texts;
  for (const nlohmann::json& region : reply.at("regions")) {
    std::string joined;
    for (const nlohmann::json& line : region.at("texts")) {
      joined += (joined.empty() ? "" : " ") + line.at("t").get<std::string>();
    }
    texts.push_back(joined);
  }
  return texts;
}

}  // namespace wintext::testing
