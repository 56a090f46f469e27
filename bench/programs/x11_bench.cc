// Measures the X11 backend on the current display: window listing, and capture of the windows of
// class "Bench720" and "Bench1080" through shared memory and through plain GetImage. Run by
// bench/x11.sh, which sets up the display; prints one line per figure (medians).

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/programs/stopwatch.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_pixels.h"
#include "platform/x11/x11_services.h"
#include "window/find_window.h"
#include "window/window_capture.h"

namespace {

/// Resident memory of this process in KiB.
long residentKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

}  // namespace

int main() {
  using namespace wintext;
  using bench::medianMs;
  auto list = makeX11WindowList();
  auto service = makeX11CaptureService();
  auto entries = list->copyWindowInfo();
  if (!entries) {
    std::printf("no display\n");
    return 1;
  }
  std::printf("windows listed: %zu\n", entries->size());
  std::printf("list windows: %.2f ms\n",
              medianMs(200, [&] { return list->copyWindowInfo().has_value(); }));
  std::printf("findWindow: %.2f ms\n",
              medianMs(200, [&] { return findWindow(*list, "Bench720").has_value(); }));

  WindowCapture capture(*service);
  for (bool plain : {false, true}) {
    if (plain) x11::Display::shared().acquire()->pixels().avoidSharedMemory();
    for (const char* owner : {"Bench720", "Bench1080"}) {
      std::optional<Target> target = findWindow(*list, owner);
      if (!target) {
        std::printf("%s not found\n", owner);
        return 1;
      }
      if (!capture.image(*target)) {  // lists and settles the first capture
        std::printf("%s cannot be captured\n", owner);
        return 1;
      }
      double ms = medianMs(50, [&] { return capture.image(*target).ok(); });
      std::printf("capture %s (%gx%g) via %s: %.2f ms\n", owner, target->bounds.width,
                  target->bounds.height, plain ? "GetImage" : "MIT-SHM", ms);
    }
    std::optional<Target> target = findWindow(*list, "Bench1080");
    std::printf("legacy read Bench1080 via %s: %.2f ms\n", plain ? "GetImage" : "MIT-SHM",
                medianMs(50, [&] { return legacyImage(*target, &createX11WindowImage).ok(); }));
  }
  {
    std::vector<std::uint8_t> server(std::size_t(1920) * 1080 * 4, 40);
    x11::RawPixels pixels;
    pixels.width = 1920;
    pixels.height = 1080;
    pixels.stride = 1920 * 4;
    pixels.bytes = server;
    std::printf("BGRX -> RGBA 1920x1080 alone: %.2f ms\n",
                medianMs(50, [&] { return !x11::rgbaFromServerPixels(pixels).empty(); }));
  }
  {
    std::optional<Target> target = findWindow(*list, "Bench1080");
    // Resident memory settles once the allocator has grown to the size of a few images; it then
    // stays flat.
    long settled = 0;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 300; ++i) {
        if (!capture.image(*target) || !findWindow(*list, "Bench1080")) return 1;
      }
      if (round == 0) settled = residentKiB();
    }
    std::printf("resident memory after 300 and after 900 captures of Bench1080: %ld KiB, %ld KiB\n",
                settled, residentKiB());
  }
  return 0;
}
