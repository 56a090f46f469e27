// A Wayland test window: shows a scene (filled rectangles and text lines) in a real xdg-shell
// toplevel with a given app id, drawn into shared memory, and stays until killed or told to quit.
//
//   wayland_text_window [--app-id NAME] [--title TEXT] [--size WxH] [--shadow N]
//                       [--scene FILE | --text TEXT]
//
// --shadow N draws an N-pixel translucent margin around the window, as a client-side shadow is
// drawn, outside the window's geometry.
//
// Once the compositor has shown the first frame it prints "ready" on a line of its own. Then it
// reads commands from standard input, one a line, and answers each with "ok" once the compositor
// has seen it: "text N TEXT" (the scene's item N, a text, shows TEXT from now on), "quit".

#include <cairo.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tests/programs/scene.h"
#include "tests/programs/window_program.h"
#include "xdg-shell-client-protocol.h"

namespace {

struct Options {
  std::string appId = "TextWindow";
  std::string title = "wayland_text_window";
  // A size that is not positive gives way to the scene's own width or height, each on its own.
  int width = 0, height = 0;
  int shadow = 0;
  std::string scenePath;
  std::string text = "Hello from the test window";
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Advancing i here makes the loop skip the value it has consumed. An option that ends the
    // command line gets an empty string.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--app-id")
      options.appId = next();
    else if (arg == "--title")
      options.title = next();
    else if (arg == "--scene")
      options.scenePath = next();
    else if (arg == "--text")
      options.text = next();
    else if (arg == "--shadow")
      options.shadow = std::atoi(next().c_str());
    else if (arg == "--size") {
      // Both numbers must parse: "640x360" converts two and passes, while "640" converts one and
      // is rejected.
      if (std::sscanf(next().c_str(), "%dx%d", &options.width, &options.height) != 2) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Filled by onGlobal during the first round trip in main; a pointer still null after that means
// the compositor did not announce the interface.
struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
};

// The compositor pings to see whether a client still responds. The answer goes out only while main
// keeps dispatching events.
void onPing(void*, xdg_wm_base* base, uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {onPing};

// Called once for each interface the compositor announces; binds the three that the window needs
// and passes over the others.
void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* globals = static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    globals->compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    globals->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    globals->wmBase =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    // Attached right after binding, so that no ping arrives without a handler.
    xdg_wm_base_add_listener(globals->wmBase, &kWmBaseListener, nullptr);
  }
}
// Has nothing to do, but libwayland aborts when an event meets a null handler, so the slot must be
// filled.
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// One toplevel whose drawing is driven by events: the constructor commits an empty surface, the
// first configure event triggers draw, and the frame callback of that draw sets shown_. The
// listeners hold a pointer to this object, so it must stay at the same address while events are
// dispatched.
class TextWindow {
 public:
  TextWindow(const Globals& globals, const Options& options, wintext::scene::Scene scene)
      : globals_(globals), scene_(std::move(scene)), shadow_(options.shadow) {
    width_ = options.width > 0 ? options.width : scene_.width;
    height_ = options.height > 0 ? options.height : scene_.height;
    surface_ = wl_compositor_create_surface(globals.compositor);
    xdgSurface_ = xdg_wm_base_get_xdg_surface(globals.wmBase, surface_);
    xdg_surface_add_listener(xdgSurface_, &kSurfaceListener, this);
    toplevel_ = xdg_surface_get_toplevel(xdgSurface_);
    xdg_toplevel_add_listener(toplevel_, &kToplevelListener, this);
    xdg_toplevel_set_app_id(toplevel_, options.appId.c_str());
    xdg_toplevel_set_title(toplevel_, options.title.c_str());
    // A fixed size: the compositor is asked to keep the window as big as its scene.
    xdg_toplevel_set_min_size(toplevel_, width_, height_);
    xdg_toplevel_set_max_size(toplevel_, width_, height_);
    // The geometry leaves out the margin: for a 640x360 window with a shadow of 10 it starts at
    // (10, 10) inside a 660x380 buffer.
    if (shadow_ > 0)
      xdg_surface_set_window_geometry(xdgSurface_, shadow_, shadow_, width_, height_);
    // xdg-shell requires a first commit without a buffer; content may be attached only after the
    // configure event that this brings about.
    wl_surface_commit(surface_);
  }

  bool shown() const { return shown_; }
  bool closed() const { return closed_; }

  /// Runs one command; false for "quit".
  bool command(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "quit") return false;
    // showText refuses an index that is out of range or belongs to a rectangle, and then nothing
    // is redrawn.
    if (verb == "text" && wintext::scene::showText(scene_, words)) draw();
    return true;
  }

 private:
  static void onConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* self = static_cast<TextWindow*>(data);
    // The acknowledgement has to come before the commit that answers it, which draw makes. Later
    // configure events are only acknowledged, since the size never changes.
    xdg_surface_ack_configure(surface, serial);
    if (!self->configured_) {
      self->configured_ = true;
      self->draw();
    }
  }
  static constexpr xdg_surface_listener kSurfaceListener = {onConfigure};

  static void onToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
  // Only sets a flag, which main tests at the top of its loop.
  static void onClose(void* data, xdg_toplevel*) { static_cast<TextWindow*>(data)->closed_ = true; }
  // This event and the next belong to later versions of xdg_wm_base than the version 1 bound
  // above; the handlers complete the listener.
  static void onBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
  static void onCapabilities(void*, xdg_toplevel*, wl_array*) {}
  static constexpr xdg_toplevel_listener kToplevelListener = {onToplevelConfigure, onClose,
                                                              onBounds, onCapabilities};

  // A frame callback fires once, so it is destroyed here. Each draw asks for a new one, but shown_
  // stays true after the first.
  static void onFrameDone(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<TextWindow*>(data)->shown_ = true;
  }
  static constexpr wl_callback_listener kFrameListener = {onFrameDone};

  // Paints the whole scene into a newly allocated buffer and commits it. The surface must have
  // been configured: onConfigure sees to that for the first frame, and commands are read only
  // after that frame was shown.
  void draw() {
    const int bufferWidth = width_ + 2 * shadow_;
    const int bufferHeight = height_ + 2 * shadow_;
    // Both pixel formats take 4 bytes a pixel: 640x360 without a shadow gives a stride of 2560 and
    // a size of 921600 bytes.
    const int stride = bufferWidth * 4;
    const int size = stride * bufferHeight;
    int fd = memfd_create("wayland_text_window", MFD_CLOEXEC);
    // A new memfd is empty, so it must be given its length before the mapping can be written to.
    if (fd < 0 || ftruncate(fd, size) != 0) std::abort();
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) std::abort();
    cairo_surface_t* image = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), shadow_ > 0 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
        bufferWidth, bufferHeight, stride);
    cairo_t* cr = cairo_create(image);
    if (shadow_ > 0) {
      // Fills the whole buffer with translucent black; what stays visible around the window is the
      // shadow.
      cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
      cairo_paint(cr);
      // Moves the origin to the window's corner, so that scene coordinates need no adjustment. The
      // clip then keeps items that reach past the window's edge out of the margin, and the opaque
      // white replaces the black wherever the scene does not cover the window.
      cairo_translate(cr, shadow_, shadow_);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, 0, 0, width_, height_);
      cairo_clip(cr);
      cairo_paint(cr);
    }
    wintext::scene::drawScene(cr, scene_, 1.0);
    cairo_destroy(cr);
    // Cairo must finish writing before the pixels are handed over. Destroying the image leaves the
    // mapped memory alone, as cairo does not own it.
    cairo_surface_flush(image);
    cairo_surface_destroy(image);

    wl_shm_pool* pool = wl_shm_create_pool(globals_.shm, fd, size);
    // Size, stride and format have to match those of the cairo image above.
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, bufferWidth, bufferHeight, stride,
                                  shadow_ > 0 ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, and libwayland duplicates the descriptor when it
    // queues the request, so both can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    // The compositor keeps reading the old buffer until it has the new one: unmap, never reuse.
    munmap(pixels, size);
    wl_buffer_add_listener(buffer, &kBufferListener, nullptr);
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, bufferWidth, bufferHeight);
    // The frame request is part of the pending surface state, so it must precede the commit it is
    // to report on.
    wl_callback_add_listener(wl_surface_frame(surface_), &kFrameListener, this);
    wl_surface_commit(surface_);
  }

  // The compositor has stopped reading this buffer, and as each draw makes its own, nothing else
  // uses it.
  static void onRelease(void*, wl_buffer* buffer) { wl_buffer_destroy(buffer); }
  static constexpr wl_buffer_listener kBufferListener = {onRelease};

  // Refers to the caller's object, which must outlive the window.
  const Globals& globals_;
  wintext::scene::Scene scene_;
  int shadow_ = 0;
  int width_ = 0, height_ = 0;
  wl_surface* surface_ = nullptr;
  xdg_surface* xdgSurface_ = nullptr;
  xdg_toplevel* toplevel_ = nullptr;
  bool configured_ = false;
  bool shown_ = false;
  bool closed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "wayland_text_window: bad arguments\n");
    return 2;
  }
  std::optional<wintext::scene::Scene> scene =
      wintext::window_program::loadScene("wayland_text_window", options.scenePath, options.text);
  if (!scene) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "wayland_text_window: cannot connect to the compositor\n");
    return 1;
  }
  Globals globals;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &globals);
  // Blocks until the compositor has answered the registry request, by which time onGlobal has run
  // for the interfaces it announced.
  wl_display_roundtrip(display);
  if (!globals.compositor || !globals.shm || !globals.wmBase) {
    std::fprintf(stderr, "wayland_text_window: the compositor lacks xdg-shell or wl_shm\n");
    return 1;
  }
  TextWindow window(globals, options, std::move(*scene));

  bool announced = false;
  wintext::window_program::CommandInput input;
  while (!window.closed()) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    // Sends queued requests before the wait; otherwise poll could block for a reply to something
    // never sent. From here each path must either read the events or cancel the prepared read.
    wl_display_flush(display);
    if (!announced && window.shown()) {
      wl_display_cancel_read(display);
      std::printf("ready\n");
      std::fflush(stdout);
      announced = true;
      continue;
    }
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
    // Standard input is watched only after "ready" and until it ends; a closed input would make
    // poll return at once every time.
    int count = input.open() && announced ? 2 : 1;
    if (poll(fds, count, -1) < 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if (fds[0].revents & POLLIN) {
      if (wl_display_read_events(display) != 0) break;
    } else {
      wl_display_cancel_read(display);
    }
    if (fds[0].revents & (POLLHUP | POLLERR)) break;
    // Reading only queues the events; the handlers run here.
    wl_display_dispatch_pending(display);
    if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) {
      const bool goOn = input.readAndRun([&](const std::string& line) {
        if (!window.command(line)) return false;
        wl_display_roundtrip(display);  // "ok" once the compositor has seen it
        return true;
      });
      // Only "quit" gives false. When standard input ends, the result is true and the window
      // stays.
      if (!goOn) break;
    }
  }
  wl_display_disconnect(display);
  return 0;
}
