#!/usr/bin/python3
"""Reads a running program's accessibility tree over AT-SPI, as a screen reader does.

    atspi.py tree <pid>                  every object: indent, role | name | states
    atspi.py find <pid> <role> <name>    the first showing object with that role and name
                                         (name: a Python regular expression, whole match):
                                         its screen rectangle "x y width height"; status 1
                                         when there is none

The session's accessibility bus must be up (at-spi-bus-launcher) and its IsEnabled set, as a
screen reader sets it, before the program starts.
"""
import re
import sys

import pyatspi

STATES = {
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_CHECKED: "checked",
    pyatspi.STATE_SHOWING: "showing",
    pyatspi.STATE_ENABLED: "enabled",
}


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away while being listed
            continue
    return None


def objects(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from objects(child, depth + 1)


def states(node):
    held = node.getState()
    return ",".join(word for state, word in STATES.items() if held.contains(state))


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("tree", "find"):
        print(__doc__, file=sys.stderr)
        return 2
    app = application(int(sys.argv[2]))
    if app is None:
        print("no accessible application with process id " + sys.argv[2], file=sys.stderr)
        return 1
    if sys.argv[1] == "tree":
        for node, depth in objects(app):
            print("  " * depth + f"{node.getRoleName()} | {node.name} | {states(node)}")
        return 0
    role, name = sys.argv[3], re.compile(sys.argv[4])
    for node, _ in objects(app):
        if node.getRoleName() == role and name.fullmatch(node.name or "") \
                and "showing" in states(node):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(box.x, box.y, box.width, box.height)
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
