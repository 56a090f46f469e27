// Measures window lookup and capture in the current Wayland session through the services the
// helper makes there: the compositor's windows and XWayland's merged. Captures the windows of owner
// "Bench720" (Wayland-native) and "X720" (an X client under XWayland), both 1280x720. Run by
// bench/kwin.sh, which sets up the session; prints one line per figure (medians).

#include <cstdio>
#include <functional>
#include <vector>

#include "bench/programs/stopwatch.h"
#include "platform/system_services.h"
#include "window/find_window.h"
#include "window/window_capture.h"

int main() {
  using namespace wintext;
  using bench::medianMs;
  SystemServices services = makeSystemServices();
  std::optional<nlohmann::json> entries = services.windowList->copyWindowInfo();
  if (!entries) {
    std::printf("no windows\n");
    return 1;
  }
  std::printf("windows listed: %zu\n", entries->size());
  std::printf("list windows (compositor + XWayland): %.2f ms\n",
              medianMs(30, [&] { return services.windowList->copyWindowInfo().has_value(); }));
  std::printf("access: %.2f ms\n", medianMs(30, [&] { return services.permission->preflight(); }));

  WindowCapture capture(*services.captureService);
  for (const char* owner : {"Bench720", "X720"}) {
    std::optional<Target> target = findWindow(*services.windowList, owner);
    if (!target) {
      std::printf("%s not found\n", owner);
      return 1;
    }
    std::printf("findWindow %s: %.2f ms\n", owner,
                medianMs(30, [&] { return findWindow(*services.windowList, owner).has_value(); }));
    if (!capture.image(*target)) {  // lists and settles the first capture
      std::printf("%s cannot be captured\n", owner);
      return 1;
    }
    std::printf("capture %s (%gx%g): %.2f ms\n", owner, target->bounds.width, target->bounds.height,
                medianMs(30, [&] { return capture.image(*target).ok(); }));
  }
  return 0;
}
