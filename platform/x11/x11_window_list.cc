/*
 * Builds the JSON list of client windows, with owner, layer, bounds and on-screen state.
 * copyWindowInfo() leases the shared connection, sends the requests for all clients through
 * requestClientFacts(), and only then has entryFor() collect the replies and turn them into one
 * entry per window. The small property helpers check a reply's type or format before reading it,
 * so an absent or odd property counts as empty. Desktop windows and windows that vanish meanwhile
 * are left out, and a lost connection gives no list at all.
 */
#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unicode/utf8.h>
#include <xcb/res.h>

#include "platform/x11/x11_clients.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_services.h"

namespace wintext {

namespace {

using nlohmann::json;
using x11::answer;
using x11::Connection;
using x11::Reply;

/// The requests for one client, sent together for all clients before any reply is read.
struct ClientCookies {
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t origin;
  xcb_get_property_cookie_t wmClass;
  xcb_get_property_cookie_t windowType;
  xcb_get_property_cookie_t state;
  xcb_get_property_cookie_t pid;
  xcb_get_property_cookie_t machine;
  // Set only when the server has the X-Resource extension; otherwise serverKnownPid() has nothing
  // to ask.
  std::optional<xcb_res_query_client_ids_cookie_t> clientIds;
};

ClientCookies requestClientFacts(Connection& connection, xcb_window_t window) {
  xcb_connection_t* c = connection.xcb();
  const x11::Atoms& atoms = connection.atoms();
  // Property lengths count 32-bit units: 256 allows 1024 bytes of WM_CLASS, 64 allows 64 atoms.
  // The origin is translated to the root because the geometry's own x and y are relative to the
  // parent, which may be a window manager's frame.
  ClientCookies cookies{
      xcb_get_window_attributes(c, window),
      xcb_get_geometry(c, window),
      xcb_translate_coordinates(c, window, connection.root(), 0, 0),
      xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
      xcb_get_property(c, 0, window, atoms.netWmWindowType, XCB_ATOM_ATOM, 0, 64),
      xcb_get_property(c, 0, window, atoms.netWmState, XCB_ATOM_ATOM, 0, 64),
      xcb_get_property(c, 0, window, atoms.netWmPid, XCB_ATOM_CARDINAL, 0, 1),
      xcb_get_property(c, 0, window, atoms.wmClientMachine, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
      std::nullopt};
  if (connection.hasResource()) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    cookies.clientIds = xcb_res_query_client_ids(c, 1, &spec);
  }
  return cookies;
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return answer(c, xcb_get_property_reply, cookie).reply;
}

// Keeps embedded NUL bytes, which entryFor() needs to split WM_CLASS. A missing property has
// format 0 and gives an empty string.
std::string propertyText(const Reply<xcb_get_property_reply_t>& reply) {
  if (!reply || reply->format != 8) return {};
  auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(data, xcb_get_property_value_length(reply.get()));
}

std::vector<xcb_atom_t> propertyAtoms(const Reply<xcb_get_property_reply_t>& reply) {
  if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) return {};
  auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes: 12 bytes hold 3 atoms.
  return std::vector<xcb_atom_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<std::uint32_t> propertyCardinal(const Reply<xcb_get_property_reply_t>& reply) {
  if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
      xcb_get_property_value_length(reply.get()) < 4)
    return std::nullopt;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

/// The pid the server knows for the window's client (local clients only).
std::optional<std::uint32_t> serverKnownPid(
    xcb_connection_t* c, std::optional<xcb_res_query_client_ids_cookie_t> cookie) {
  if (!cookie) return std::nullopt;
  auto ids = answer(c, xcb_res_query_client_ids_reply, *cookie);
  if (!ids) return std::nullopt;
  for (auto it = xcb_res_query_client_ids_ids_iterator(ids.reply.get()); it.rem > 0;
       xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4)
      return *xcb_res_client_id_value_value(it.data);
  }
  return std::nullopt;
}

/// `bytes` as UTF-8: kept when they already are, else read as ISO Latin-1, which is what
/// WM_CLASS (type STRING) is meant to hold, and what a process name may be.
std::string utf8Text(const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  bool valid = true;
  // U8_NEXT advances i itself and yields a negative value for a malformed sequence, which ends the
  // loop.
  for (std::int32_t i = 0; i < length && valid;) {
    UChar32 c;
    U8_NEXT(data, i, length, c);
    valid = c >= 0;
  }
  if (valid) return bytes;
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      text += char(byte);
    } else {
      // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough: 0xE9 becomes 0xC3
      // 0xA9.
      text += char(0xc0 | (byte >> 6));
      text += char(0x80 | (byte & 0x3f));
    }
  }
  return text;
}

// Empty when the process is gone or its entry cannot be read; entryFor() then falls back to the
// instance name.
std::string processName(std::uint32_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

/// The layer a window type stands for: 0 for ordinary windows, a layer above or below for the
/// rest. The first type the list names that we know decides. Desktop windows have no layer:
/// they are left out of the list.
std::optional<int> layerOf(const x11::Atoms& atoms, const std::vector<xcb_atom_t>& types) {
  for (xcb_atom_t type : types) {
    // Skipped so that a zero entry cannot match an atom that is itself zero.
    if (type == XCB_NONE) continue;
    if (type == atoms.typeNormal || type == atoms.typeDialog) return 0;
    if (type == atoms.typeDesktop) return std::nullopt;
    if (type == atoms.typeDock) return 20;
    if (type == atoms.typeToolbar || type == atoms.typeMenu || type == atoms.typeUtility) return 3;
    if (type == atoms.typeSplash) return 5;
    if (type == atoms.typeNotification) return 23;
    if (type == atoms.typeDropdownMenu || type == atoms.typePopupMenu ||
        type == atoms.typeTooltip || type == atoms.typeCombo || type == atoms.typeDnd)
      return 101;
  }
  // Windows that name no type, or none listed above, count as ordinary.
  return 0;
}

// Consumes every cookie of the window, so it must run once per ClientCookies. Returns nothing for
// a window that is to be left out.
std::optional<json> entryFor(Connection& connection, xcb_window_t window, ClientCookies& cookies) {
  xcb_connection_t* c = connection.xcb();
  // All replies are collected before the first early return; otherwise the unread ones would stay
  // queued in the connection.
  auto attributes = answer(c, xcb_get_window_attributes_reply, cookies.attributes);
  auto geometry = answer(c, xcb_get_geometry_reply, cookies.geometry);
  auto origin = answer(c, xcb_translate_coordinates_reply, cookies.origin);
  auto wmClass = property(c, cookies.wmClass);
  auto windowType = property(c, cookies.windowType);
  auto state = property(c, cookies.state);
  auto netPid = property(c, cookies.pid);
  auto machine = property(c, cookies.machine);
  std::optional<std::uint32_t> pid = serverKnownPid(c, cookies.clientIds);
  // A window destroyed while the list was made is simply left out.
  if (!attributes || !geometry || !origin) return std::nullopt;

  std::optional<int> layer = layerOf(connection.atoms(), propertyAtoms(windowType));
  if (!layer) return std::nullopt;
  // This property is written by the client and counts only on the client's own machine, so it
  // serves as a fallback when the machine names match. Without the test for an empty host name, a
  // window lacking the machine property would match an unknown host.
  if (!pid && !connection.hostName().empty() && propertyText(machine) == connection.hostName())
    pid = propertyCardinal(netPid);

  json entry = json::object();
  std::string classes = propertyText(wmClass);
  // WM_CLASS holds two NUL-terminated strings: "xterm\0XTerm\0" gives instance "xterm" and class
  // "XTerm". Without any NUL the whole text is the instance and the class stays empty.
  std::string instance = classes.substr(0, classes.find('\0'));
  std::string className;
  if (auto end = classes.find('\0'); end != std::string::npos) {
    className = classes.substr(end + 1);
    className = className.substr(0, className.find('\0'));
  }
  std::string owner = className;
  // The class name comes first, then the process name, then the instance; if all are empty, the
  // entry has no owner name.
  if (owner.empty() && pid) owner = processName(*pid);
  if (owner.empty()) owner = instance;
  // Converted because the JSON library by default throws on invalid UTF-8 when the value is
  // serialized.
  if (!owner.empty()) entry[window_key::kOwnerName] = utf8Text(owner);
  entry[window_key::kLayer] = *layer;
  entry[window_key::kNumber] = window;
  if (pid) entry[window_key::kOwnerPid] = *pid;

  int x = origin.reply->dst_x, y = origin.reply->dst_y;
  int width = geometry.reply->width, height = geometry.reply->height;
  entry[window_key::kBounds] = {{"x", x}, {"y", y}, {"width", width}, {"height", height}};

  std::vector<xcb_atom_t> states = propertyAtoms(state);
  // A window manager can mark a window hidden, for instance when minimized, while the server still
  // reports it as viewable, so both are checked below.
  bool hidden =
      std::find(states.begin(), states.end(), connection.atoms().netWmStateHidden) != states.end();
  // At least one pixel must overlap: a window at x -200 and 200 wide ends at 0 and does not count.
  // Windows off screen stay in the list with the flag false.
  bool meetsScreen = x < connection.screenWidth() && y < connection.screenHeight() &&
                     x + width > 0 && y + height > 0;
  entry[window_key::kOnScreen] =
      attributes.reply->map_state == XCB_MAP_STATE_VIEWABLE && !hidden && meetsScreen;
  return entry;
}

class X11WindowList : public WindowList {
 public:
  std::optional<json> copyWindowInfo() override {
    x11::Display::Lease connection = x11::Display::shared().acquire();
    if (!connection) return std::nullopt;
    std::vector<xcb_window_t> clients = x11::listClientWindows(*connection);
    std::vector<ClientCookies> cookies;
    cookies.reserve(clients.size());
    for (xcb_window_t client : clients) cookies.push_back(requestClientFacts(*connection, client));
    json entries = json::array();
    for (std::size_t i = 0; i < clients.size(); ++i) {
      // The cookies were pushed in client order, so index i pairs a window with its own replies,
      // and the entries keep that order.
      if (auto entry = entryFor(*connection, clients[i], cookies[i])) entries.push_back(*entry);
    }
    // On a lost connection the remaining replies come back empty and their windows drop out, so
    // the partial list is discarded rather than passed off as complete.
    if (connection->broken()) return std::nullopt;
    return entries;
  }
};

}  // namespace

std::unique_ptr<WindowList> makeX11WindowList() {
  return std::make_unique<X11WindowList>();
}

}  // namespace wintext
