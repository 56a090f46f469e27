/*
 * Lists KWin's windows by filling in a script's placeholders, running it in the compositor and
 * reading the JSON it reports. The reading drops X11 and desktop windows, gives each remaining id
 * a lasting number and sorts front to back. It is separate from the running, so a report can be
 * read without a compositor. The number table is the only state kept between listings, and a mutex
 * guards it.
 */
#include "platform/wayland/kwin_windows.h"

#include <algorithm>

#include "platform/wayland/kwin_script.h"

namespace wintext::wayland {

namespace {

using nlohmann::json;

constexpr auto kReportTimeout = std::chrono::seconds(5);

// Runs inside KWin (5.27's scripting API). `windowId` exists for X11 windows only; `stackingOrder`
// grows towards the front. REPORT_SERVICE and REPORT_PATH are filled in before loading.
constexpr const char* kListingScript = R"js(
(function () {
  var screen = workspace.virtualScreenGeometry;
  var windows = [];
  var clients = workspace.clientList();
  for (var i = 0; i < clients.length; ++i) {
    var c = clients[i];
    var frame = c.frameGeometry;
    windows.push({
      id: String(c.internalId), x11: c.windowId !== undefined, resourceClass: c.resourceClass,
      pid: c.pid, x: frame.x, y: frame.y, width: frame.width, height: frame.height,
      stacking: c.stackingOrder, ordinary: c.normalWindow || c.dialog, desktop: c.desktopWindow,
      shown: !c.minimized && !c.hidden &&
             (c.onAllDesktops || c.desktop == workspace.currentDesktop)
    });
  }
  callDBus("REPORT_SERVICE", "REPORT_PATH", "INTERFACE", "report", JSON.stringify({
    screen: {x: screen.x, y: screen.y, width: screen.width, height: screen.height},
    windows: windows
  }));
})();
)js";

// The search goes on behind the inserted text, so a replacement containing `what` is not replaced
// again. `what` must not be empty: it would be found without end.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The comparisons are strict, so rectangles that only touch do not meet: on a screen from 0 to
// 1920, a window starting at x 1920 is outside and one at 1919 is inside.
bool meets(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// A missing key reads as 0; one of another type throws, which windowsOfReport turns into an error.
Rect rectOf(const json& object) {
  return Rect{object.value("x", 0.0), object.value("y", 0.0), object.value("width", 0.0),
              object.value("height", 0.0)};
}

}  // namespace

std::uint32_t KWinWindowNumbers::numberOf(const std::string& internalId) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An id already known keeps its entry and leaves next_ alone: two new ids get 0x80000000 and
  // 0x80000001, and asking for the first again gives 0x80000000.
  auto [found, added] = numbers_.try_emplace(internalId, next_);
  if (added) ++next_;
  return found->second;
}

bool kwinIsRunning(SessionBus& bus) {
  return bus.hasOwner("org.kde.KWin");
}

Result<std::vector<KWinWindow>> windowsOfReport(const std::string& report,
                                                KWinWindowNumbers& numbers) try {
  json document = json::parse(report, nullptr, /*allow_exceptions=*/false);
  // Text that is not JSON parses to a discarded value, which is no object. A missing key is added
  // as null by the brackets and so fails its type test.
  if (!document.is_object() || !document["windows"].is_array() || !document["screen"].is_object())
    return Error::failure("kwin: the window script reported nonsense");
  const Rect screen = rectOf(document["screen"]);
  std::vector<std::pair<double, KWinWindow>> stacked;
  for (const json& entry : document["windows"]) {
    // An entry that does not say whether it is an X11 window counts as one and is left out.
    if (!entry.is_object() || entry.value("x11", true) || entry.value("desktop", false)) continue;
    const std::string id = entry.value("id", "");
    if (id.empty()) continue;
    KWinWindow window;
    window.internalId = id;
    // Asked for only after the tests above, so that skipped entries use up no numbers.
    window.number = numbers.numberOf(id);
    window.resourceClass = entry.value("resourceClass", "");
    window.pid = entry.value("pid", 0);
    window.frame = rectOf(entry);
    window.layer = entry.value("ordinary", false) ? 0 : 3;
    window.onScreen = entry.value("shown", false) && meets(window.frame, screen);
    stacked.emplace_back(entry.value("stacking", 0.0), std::move(window));
  }
  // Stacking grows towards the front, so 0, 1, 2 becomes 2, 1, 0. Equal values keep the order of
  // the report.
  std::stable_sort(stacked.begin(), stacked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<KWinWindow> windows;
  for (auto& [stacking, window] : stacked) windows.push_back(std::move(window));
  return windows;
} catch (const json::exception&) {
  // A key of another type than the script gives: not KWin's script talking.
  return Error::failure("kwin: the window script reported nonsense");
}

Result<std::vector<KWinWindow>> listKWinWindows(SessionBus& bus, KWinWindowNumbers& numbers) {
  std::string source = kListingScript;
  const std::string reportPath = newReportPath();
  // The unique name sends the report to this very connection, where its receiver is registered.
  // Each occurrence of a placeholder is replaced, so the script must not use these words for
  // anything else.
  replaceAll(source, "REPORT_SERVICE", bus.uniqueName());
  replaceAll(source, "REPORT_PATH", reportPath);
  replaceAll(source, "INTERFACE", kKWinReportInterface);
  Result<std::string> report = runKWinScript(bus, source, reportPath, kReportTimeout);
  if (!report) return report.error();
  return windowsOfReport(*report, numbers);
}

}  // namespace wintext::wayland
