// A test window: shows a scene (filled rectangles and text lines) in a real X11 window with a given
// WM_CLASS, window type, size, position and _NET_WM_PID, redraws it on every Expose, and stays
// until killed or told to quit.
//
//   text_window [--instance NAME] [--class NAME] [--type normal|dialog|dock|utility|...]
//               [--geometry WxH+X+Y] [--pid N | --no-pid] [--scene FILE | --text TEXT]
//               [--redraw-delay MS] [--argb]
//
// --argb makes a 32-bit window with an alpha channel. Once the window is mapped and drawn it prints
// its id ("0x...") on a line of its own. Then it reads commands from standard input, one a line,
// and answers each with "ok" once the server has seen it: "unmap", "map", "minimize" (asks the
// window manager to iconify), "move X Y", "raise", "lower", "text N TEXT" (the scene's item N, a
// text, shows TEXT from now on: a clock ticking), "quit".

#include <cairo-xcb.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/programs/scene.h"
#include "tests/programs/window_program.h"

namespace {

struct Options {
  std::string instance = "textwindow";
  std::string className = "TextWindow";
  std::string type;
  int width = 0, height = 0, x = 0, y = 0;
  long pid = -1;  // -1: our own, -2: none
  std::string scenePath;
  std::string text = "Hello from the test window";
  int redrawDelayMs = 0;
  bool argb = false;
};

bool parseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--instance")
      options.instance = next();
    else if (arg == "--class")
      options.className = next();
    else if (arg == "--type")
      options.type = next();
    else if (arg == "--pid")
      options.pid = std::stol(next());
    else if (arg == "--argb")
      options.argb = true;
    else if (arg == "--no-pid")
      options.pid = -2;
    else if (arg == "--scene")
      options.scenePath = next();
    else if (arg == "--text")
      options.text = next();
    else if (arg == "--redraw-delay")
      options.redrawDelayMs = std::stoi(next());
    else if (arg == "--geometry") {
      if (std::sscanf(next().c_str(), "%dx%d%d%d", &options.width, &options.height, &options.x,
                      &options.y) < 2)
        return false;
    } else {
      return false;
    }
  }
  return true;
}

xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.c_str()), nullptr);
  xcb_atom_t result = reply ? reply->atom : XCB_NONE;
  std::free(reply);
  return result;
}

/// The root's visual, or with `argb` a 32-bit TrueColor visual (a window with an alpha channel).
xcb_visualtype_t* visualOf(xcb_screen_t* screen, bool argb) {
  for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      if (argb ? depth.data->depth == 32 && visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
               : visual.data->visual_id == screen->root_visual)
        return visual.data;
    }
  }
  return nullptr;
}

void sync(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class TestWindow {
 public:
  TestWindow(xcb_connection_t* c, xcb_screen_t* screen, const Options& options,
             wintext::scene::Scene scene)
      : c_(c), screen_(screen), options_(options), scene_(std::move(scene)) {
    int width = options.width > 0 ? options.width : scene_.width;
    int height = options.height > 0 ? options.height : scene_.height;
    window_ = xcb_generate_id(c);
    xcb_visualtype_t* visual = visualOf(screen, options.argb);
    if (visual == nullptr) visual = visualOf(screen, false);
    uint8_t depth = visual->visual_id == screen->root_visual ? screen->root_depth : 32;
    // A window of another depth than its parent needs its own colormap and border pixel.
    xcb_colormap_t colormap = xcb_generate_id(c);
    xcb_create_colormap(c, XCB_COLORMAP_ALLOC_NONE, colormap, screen->root, visual->visual_id);
    uint32_t values[] = {0, 0, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY, colormap};
    xcb_create_window(c, depth, window_, screen->root, options.x, options.y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual->visual_id,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                      values);
    setProperties(width, height);
    surface_ = cairo_xcb_surface_create(c, window_, visual, width, height);
    xcb_map_window(c, window_);
    xcb_flush(c);
  }
  ~TestWindow() { cairo_surface_destroy(surface_); }

  xcb_window_t id() const { return window_; }
  bool drawn() const { return drawn_; }

  void handle(xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_EXPOSE:
        if (reinterpret_cast<xcb_expose_event_t*>(event)->count == 0) draw();
        break;
      case XCB_CONFIGURE_NOTIFY: {
        auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        cairo_xcb_surface_set_size(surface_, configure->width, configure->height);
        break;
      }
    }
  }

  /// Runs one command; false for "quit".
  bool command(const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "quit") return false;
    if (verb == "unmap") xcb_unmap_window(c_, window_);
    if (verb == "map") xcb_map_window(c_, window_);
    if (verb == "raise" || verb == "lower") {
      uint32_t mode = verb == "raise" ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
      xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    if (verb == "move") {
      int32_t position[2] = {0, 0};
      words >> position[0] >> position[1];
      xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    }
    if (verb == "text" && wintext::scene::showText(scene_, words)) draw();
    if (verb == "minimize") {
      xcb_client_message_event_t message{};
      message.response_type = XCB_CLIENT_MESSAGE;
      message.format = 32;
      message.window = window_;
      message.type = atom(c_, "WM_CHANGE_STATE");
      message.data.data32[0] = 3;  // IconicState
      xcb_send_event(c_, 0, screen_->root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                     reinterpret_cast<const char*>(&message));
    }
    sync(c_);
    return true;
  }

 private:
  void setProperties(int width, int height) {
    std::string wmClass = options_.instance + '\0' + options_.className + '\0';
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        wmClass.size(), wmClass.data());
    std::string title = "text_window " + options_.className;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        title.size(), title.data());
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLIENT_MACHINE,
                        XCB_ATOM_STRING, 8, std::strlen(host), host);
    if (options_.pid != -2) {
      uint32_t pid = options_.pid == -1 ? getpid() : uint32_t(options_.pid);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom(c_, "_NET_WM_PID"),
                          XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    if (!options_.type.empty()) {
      std::string name = "_NET_WM_WINDOW_TYPE_";
      for (char ch : options_.type) name += char(std::toupper(static_cast<unsigned char>(ch)));
      xcb_atom_t type = atom(c_, name);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom(c_, "_NET_WM_WINDOW_TYPE"),
                          XCB_ATOM_ATOM, 32, 1, &type);
    }
    // WM_NORMAL_HINTS with user-given position and size, so a window manager keeps both.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2;  // USPosition | USSize
    hints[1] = uint32_t(options_.x), hints[2] = uint32_t(options_.y);
    hints[3] = uint32_t(width), hints[4] = uint32_t(height);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  }

  void draw() {
    if (options_.redrawDelayMs > 0 && drawn_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.redrawDelayMs));
    }
    cairo_t* cr = cairo_create(surface_);
    wintext::scene::drawScene(cr, scene_, 1.0);
    cairo_destroy(cr);
    cairo_surface_flush(surface_);
    xcb_flush(c_);
    drawn_ = true;
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_;
  Options options_;
  wintext::scene::Scene scene_;
  xcb_window_t window_;
  cairo_surface_t* surface_;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parseOptions(argc, argv, options)) {
    std::fprintf(stderr, "text_window: bad arguments\n");
    return 2;
  }
  std::optional<wintext::scene::Scene> scene =
      wintext::window_program::loadScene("text_window", options.scenePath, options.text);
  if (!scene) return 2;
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "text_window: cannot connect to the display\n");
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  {
    TestWindow window(c, screen, options, std::move(*scene));

    bool announced = false;
    bool quit = false;
    wintext::window_program::CommandInput input;
    while (!quit && !xcb_connection_has_error(c)) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        window.handle(event);
        std::free(event);
      }
      if (!announced && window.drawn()) {
        sync(c);
        std::printf("0x%x\n", window.id());
        std::fflush(stdout);
        announced = true;
        continue;  // the round trip may have queued events: handle them before blocking
      }
      pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
      int count = input.open() && announced ? 2 : 1;
      if (poll(fds, count, -1) < 0) continue;
      if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP)))
        quit = !input.readAndRun([&](const std::string& line) { return window.command(line); });
    }
  }
  xcb_disconnect(c);
  return 0;
}
