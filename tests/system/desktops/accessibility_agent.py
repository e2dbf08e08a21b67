"""Runs on a test computer and answers each line of input with what its accessibility tree shows, as a line of JSON.

It is a program of its own because the AT-SPI library can follow only one desktop in a process.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib


def children(node):
    return filter(None, (node.get_child_at_index(index) for index in range(node.get_child_count())))


def describe(node, window):
    states = node.get_state_set()
    if not states.contains(Atspi.StateType.SHOWING):
        return
    box = node.get_extents(Atspi.CoordType.SCREEN)
    yield {
        "window": window,
        "role": node.get_role_name(),
        "name": node.get_name(),
        "is_enabled": states.contains(Atspi.StateType.ENABLED),
        "is_checked": states.contains(Atspi.StateType.CHECKED),
        "box": [box.x, box.y, box.width, box.height],
    }
    for child in children(node):
        yield from describe(child, window)


def elements():
    for application in children(Atspi.get_desktop(0)):
        application.set_cache_mask(Atspi.Cache.NONE)
        for window in children(application):
            yield from describe(window, window.get_name())


for _ in sys.stdin:
    try:
        print(json.dumps(list(elements())), flush=True)
    except GLib.Error:
        print("null", flush=True)  # The tree changed while it was being read.
