#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/reply_texts.h"
#include "tests/support/xvfb.h"

namespace wintext::testing {

/// Four regions of the example player scene (examples/player-window.json) and the texts in them.
inline constexpr const char* kRegions =
    "[[10,10,300,36],[10,50,360,36],[590,10,150,36],[590,50,150,36]]";
inline const std::vector<std::string> kRegionTexts = {"Now Playing", "Midnight City 午夜之城",
                                                      "128.00", "-02:14.6"};

TestWindow::Options windowOf(const std::string& className, const std::string& geometry);
/// A text_window of class "Player" showing the example player scene.
TestWindow::Options playerWindow(const std::string& geometry = "800x500+40+30");

/// Runs the helper (in the test's environment) with one request per line and returns one parsed
/// reply per line; expects an empty standard error and exit status 0.
std::vector<nlohmann::json> ask(const std::vector<std::string>& requests);

/// An "ocr" request for `owner`'s window with `regions`.
std::string ocrRequest(const std::string& owner, const std::string& regions = kRegions);

}  // namespace wintext::testing
