/*
 * Finds the application windows on the display and the top-level window that holds a given one.
 * The listing first tries the stacking order published by a running window manager; without one it
 * walks down from the root's children and looks for the window that carries WM_STATE. Requests are
 * sent in batches and their replies read afterwards, so the cost grows with the depth of the
 * search more than with the number of windows. Windows can vanish between request and reply, so a
 * failed answer mostly counts as an absent property or an empty list.
 */
#include "platform/x11/x11_clients.h"

#include <algorithm>
#include <optional>

namespace wintext::x11 {

namespace {

/// How deep below a top-level window a client is looked for; toolkits nest one or two levels.
constexpr int kClientSearchDepth = 4;

// The length counts 32-bit units, not bytes. A length of 0 fetches no data but still reports the
// property's type, which is enough to test for its presence.
xcb_get_property_cookie_t propertyCookie(Connection& connection, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type,
                                         std::uint32_t length) {
  return xcb_get_property(connection.xcb(), 0, window, property, type, 0, length);
}

bool hasProperty(Connection& connection, xcb_get_property_cookie_t cookie) {
  auto reply = answer(connection.xcb(), xcb_get_property_reply, cookie);
  // The server reports type None only for a property that does not exist. A property of another
  // type than the one asked for still reports its real type, so it counts as present.
  return reply && reply.reply->type != XCB_NONE;
}

std::vector<xcb_window_t> windowsOf(const Reply<xcb_get_property_reply_t>& reply) {
  // Type and format are checked before the cast, since any client can store other data under the
  // same property. The value length is in bytes: 12 bytes make 3 windows.
  if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) return {};
  auto* data = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
  int count = xcb_get_property_value_length(reply.get()) / 4;
  return std::vector<xcb_window_t>(data, data + count);
}

std::vector<xcb_window_t> childrenOf(const Reply<xcb_query_tree_reply_t>& tree) {
  if (!tree) return {};
  xcb_window_t* children = xcb_query_tree_children(tree.get());
  return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.get()));
}

/// The window manager's stacking list, bottom to top; nothing when no window manager runs (its
/// check window is gone or does not point to itself).
std::optional<std::vector<xcb_window_t>> stackingList(Connection& connection) {
  const Atoms& atoms = connection.atoms();
  auto check =
      propertyCookie(connection, connection.root(), atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 1);
  // The limit of 1 << 16 units allows for 65536 window ids in one reply.
  auto stacking = propertyCookie(connection, connection.root(), atoms.netClientListStacking,
                                 XCB_ATOM_WINDOW, 1 << 16);
  auto checkReply = answer(connection.xcb(), xcb_get_property_reply, check);
  auto stackingReply = answer(connection.xcb(), xcb_get_property_reply, stacking);
  std::vector<xcb_window_t> checkWindow = windowsOf(checkReply.reply);
  // A list that exists but is empty passes this test and is returned as an empty list, which keeps
  // the caller from falling back to the tree walk.
  if (checkWindow.size() != 1 || !stackingReply || stackingReply.reply->type != XCB_ATOM_WINDOW)
    return std::nullopt;
  // A window manager that died can leave its property on the root, so the window named there must
  // confirm itself before the stacking list is believed. This request depends on the first reply
  // and so costs a second round trip.
  auto selfCheck = answer(
      connection.xcb(), xcb_get_property_reply,
      propertyCookie(connection, checkWindow[0], atoms.netSupportingWmCheck, XCB_ATOM_WINDOW, 1));
  std::vector<xcb_window_t> self = windowsOf(selfCheck.reply);
  if (self.size() != 1 || self[0] != checkWindow[0]) return std::nullopt;
  return windowsOf(stackingReply.reply);
}

// Search state of one child of the root. Once client is set the search stops for it; the frontier
// holds the windows to probe in the next round.
struct TopLevel {
  xcb_window_t window = XCB_NONE;
  bool eligible = false;
  bool hasWmClass = false;
  std::optional<xcb_window_t> client;
  std::vector<xcb_window_t> frontier;  // descendants of the level being searched
};

/// Finds, for every top-level without WM_STATE, its first descendant with WM_STATE, one tree
/// level at a time with the requests of a level sent together.
void searchDescendants(Connection& connection, std::vector<TopLevel>& topLevels) {
  xcb_connection_t* c = connection.xcb();
  // The frontier starts with the top-level's children, so round 0 probes those and the last round
  // probes windows four levels down.
  for (int depth = 0; depth < kClientSearchDepth; ++depth) {
    struct Probe {
      // These pointers refer into the caller's vector, which must not grow while the search runs.
      TopLevel* top;
      xcb_window_t window;
      xcb_get_property_cookie_t state;
      xcb_query_tree_cookie_t tree;
    };
    std::vector<Probe> probes;
    for (TopLevel& top : topLevels) {
      if (!top.eligible || top.client) continue;
      for (xcb_window_t window : top.frontier) {
        probes.push_back({&top, window,
                          propertyCookie(connection, window, connection.atoms().wmState,
                                         XCB_GET_PROPERTY_TYPE_ANY, 0),
                          xcb_query_tree(c, window)});
      }
      // The windows now live in the probes, so the emptied frontier can collect the next level
      // while the replies are read.
      top.frontier.clear();
    }
    if (probes.empty()) return;
    for (Probe& probe : probes) {
      bool found = hasProperty(connection, probe.state);
      auto tree = answer(c, xcb_query_tree_reply, probe.tree);
      // Both replies are taken before this skip, so none is left queued when an earlier probe of
      // the same level has already found the client. Among siblings the first in the server's
      // order wins, which is the bottom-most.
      if (probe.top->client) continue;
      if (found) {
        probe.top->client = probe.window;
        continue;
      }
      for (xcb_window_t child : childrenOf(tree.reply)) probe.top->frontier.push_back(child);
    }
  }
}

std::vector<xcb_window_t> clientsWithoutWindowManager(Connection& connection) {
  xcb_connection_t* c = connection.xcb();
  auto rootTree = answer(c, xcb_query_tree_reply, xcb_query_tree(c, connection.root()));
  std::vector<xcb_window_t> children = childrenOf(rootTree.reply);
  // The server lists children bottom to top, and the order set here carries through to the
  // returned list.
  std::reverse(children.begin(), children.end());  // top-most first

  struct Cookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t wmClass;
    xcb_query_tree_cookie_t tree;
  };
  std::vector<Cookies> cookies;
  for (xcb_window_t child : children) {
    cookies.push_back({xcb_get_window_attributes(c, child),
                       propertyCookie(connection, child, connection.atoms().wmState,
                                      XCB_GET_PROPERTY_TYPE_ANY, 0),
                       propertyCookie(connection, child, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0),
                       xcb_query_tree(c, child)});
  }
  std::vector<TopLevel> topLevels(children.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    TopLevel& top = topLevels[i];
    top.window = children[i];
    auto attributes = answer(c, xcb_get_window_attributes_reply, cookies[i].attributes);
    bool hasState = hasProperty(connection, cookies[i].state);
    top.hasWmClass = hasProperty(connection, cookies[i].wmClass);
    auto tree = answer(c, xcb_query_tree_reply, cookies[i].tree);
    // A child that vanished has no attributes and becomes ineligible, so it is neither searched
    // nor listed.
    top.eligible = attributes && !attributes.reply->override_redirect &&
                   attributes.reply->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
    // A top-level that carries WM_STATE itself is its own client, and the search passes over it.
    if (hasState) top.client = top.window;
    top.frontier = childrenOf(tree.reply);
  }
  searchDescendants(connection, topLevels);

  std::vector<xcb_window_t> clients;
  for (const TopLevel& top : topLevels) {
    if (!top.eligible) continue;
    // A found client takes the top-level's place in the list. A top-level with neither a client
    // nor WM_CLASS is dropped.
    if (top.client) {
      clients.push_back(*top.client);
    } else if (top.hasWmClass) {
      clients.push_back(top.window);
    }
  }
  return clients;
}

}  // namespace

std::vector<xcb_window_t> listClientWindows(Connection& connection) {
  if (auto stacking = stackingList(connection)) {
    std::reverse(stacking->begin(), stacking->end());
    return *stacking;
  }
  return clientsWithoutWindowManager(connection);
}

Result<xcb_window_t> topLevelOf(Connection& connection, xcb_window_t window) {
  xcb_connection_t* c = connection.xcb();
  // Window managers nest frames a few levels deep at most; the bound guards against a loop.
  for (int depth = 0; depth < 16; ++depth) {
    // Each step needs the parent from the step before, so this walk costs one round trip per level
    // and cannot be batched.
    auto tree = answer(c, xcb_query_tree_reply, xcb_query_tree(c, window));
    if (!tree) return requestError("window " + windowName(window), tree.error.get());
    // A parent of None means the window is itself a root, which is returned as it is.
    if (tree.reply->parent == connection.root() || tree.reply->parent == XCB_NONE) return window;
    window = tree.reply->parent;
  }
  return Error::failure("x11: window " + windowName(window) + " is nested too deeply");
}

}  // namespace wintext::x11
