#!/usr/bin/python3
"""Answers GNOME's "Screen Share" picker (the ScreenCast portal's, xdg-desktop-portal-gnome) over
AT-SPI as a user would: picks the window listed under TITLE and presses Share, or presses Cancel.

    answer_screen_share.py TITLE
    answer_screen_share.py --cancel

Waits up to 90 s for the picker. Exit status 0 once the button is pressed."""

import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PORTAL = "xdg-desktop-portal-gnome"


def descendants(node):
    found = [node]
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            found.extend(descendants(child))
    return found


def picker():
    """The picker's accessible objects, or None while it does not show."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != PORTAL:
            continue
        for frame in descendants(application):
            if frame.get_role() == Atspi.Role.FRAME and frame.get_name() == "Screen Share":
                nodes = descendants(frame)
                if any(node.get_role() == Atspi.Role.LIST_ITEM for node in nodes):
                    return nodes
    return None


def button(nodes, label):
    for node in nodes:
        if node.get_role() == Atspi.Role.PUSH_BUTTON and label in node.get_name():
            return node
    raise LookupError("no %s button" % label)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    deadline = time.monotonic() + 90
    nodes = picker()
    while nodes is None:
        if time.monotonic() > deadline:
            sys.exit("the Screen Share picker did not show")
        time.sleep(0.1)
        nodes = picker()
    if sys.argv[1] == "--cancel":
        pressed = button(nodes, "Cancel")
    else:
        window_list = next(node for node in nodes if node.get_role() == Atspi.Role.LIST)
        titles = [window_list.get_child_at_index(i).get_name()
                  for i in range(window_list.get_child_count())]
        if sys.argv[1] not in titles:
            sys.exit("no window %r in the picker (it lists %r)" % (sys.argv[1], titles))
        Atspi.Selection.select_child(window_list, titles.index(sys.argv[1]))
        pressed = button(nodes, "Share")
    Atspi.Action.do_action(pressed, 0)


if __name__ == "__main__":
    main()
