// Measures the capture of the window picked in GNOME's ScreenCast portal: each step of a capture
// that opens a portal session and closes it again (restore, PipeWire's first picture, close), the
// whole of it as a request pays it, and what a request would cost were the session kept open (the
// picture already at hand: cutting it out of the stream's buffer). Run by bench/gnome.sh, which
// sets up the session and answers the picker; prints one line per figure (medians).

#include <cstdio>
#include <vector>

#include "bench/programs/stopwatch.h"
#include "platform/portal/picked_window_source.h"
#include "platform/portal/pipewire_frame.h"
#include "platform/portal/screencast_portal.h"
#include "platform/wayland/session_bus.h"

int main(int argc, char** argv) {
  using namespace wintext;
  using namespace wintext::portal;
  using bench::Clock;
  using bench::median;
  using bench::millisecondsSince;
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  constexpr std::chrono::seconds kTimeout{5};

  PickedWindowFile file = PickedWindowFile::forUser();
  PickedWindowSource source(file, kTimeout);
  if (!source.pick()) {  // bench/gnome.sh answers the picker
    std::printf("no window picked\n");
    return 1;
  }
  const std::string token = file.load()->restoreToken;

  std::vector<double> start, picture, close, whole;
  for (int i = 0; i < runs; ++i) {
    wayland::SharedSessionBus::Lease bus = wayland::SharedSessionBus::instance().acquire();
    Clock::time_point begin = Clock::now();
    WindowCast::Outcome outcome{};
    Result<WindowCast> cast = WindowCast::start(*bus, token, WindowCast::Picker::kNever, outcome);
    if (!cast || outcome != WindowCast::Outcome::kStarted) {
      std::printf("the selection did not restore\n");
      return 1;
    }
    start.push_back(millisecondsSince(begin));
    Clock::time_point pictureBegin = Clock::now();
    Result<int> remote = cast->openPipeWireRemote();
    Result<Image> image = remote ? firstWindowFrame(*remote, cast->node(), kTimeout)
                                 : Result<Image>(remote.error());
    if (!image) {
      std::printf("no picture: %s\n", image.error().text().c_str());
      return 1;
    }
    picture.push_back(millisecondsSince(pictureBegin));
    Clock::time_point closeBegin = Clock::now();
    { WindowCast closing = std::move(*cast); }
    close.push_back(millisecondsSince(closeBegin));
    whole.push_back(millisecondsSince(begin));
    if (i == 0) std::printf("window: %dx%d\n", image->width(), image->height());
  }
  std::printf("restore (CreateSession, SelectSources, Start): %.2f ms\n", median(start));
  std::printf("first picture (OpenPipeWireRemote .. first buffer): %.2f ms\n", median(picture));
  std::printf("close: %.2f ms\n", median(close));
  std::printf("capture, session opened and closed: %.2f ms\n", median(whole));

  // As a request pays it: the window looked up (which takes the picture) and the picture handed on.
  std::vector<double> request;
  for (int i = 0; i < runs; ++i) {
    Clock::time_point begin = Clock::now();
    bool reachable = true;
    if (!source.look(reachable) || !source.takePicture()) {
      std::printf("the request path failed\n");
      return 1;
    }
    request.push_back(millisecondsSince(begin));
  }
  std::printf("request (look + picture): %.2f ms\n", median(request));
  return 0;
}
