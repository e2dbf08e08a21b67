"""Runs on a test computer and answers each line of input with what its accessibility tree shows, as a line of JSON.

It is a program of its own because the AT-SPI library can follow only one desktop in a process.
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

# A call that a program leaves unanswered for longer than the library waits, by default 0.8 s, mostly comes back
# without an error: as a count of -1 children, or as an empty name. A program busy for a second, as one is that lays
# out a thousand rows on a loaded computer, was so read as showing no window, or windows without their titles. It is
# waited for, up to a limit that still tells a program that stopped answering; a count that did not come is no tree.
ANSWER_LIMIT_MS = 20_000
Atspi.set_timeout(ANSWER_LIMIT_MS, ANSWER_LIMIT_MS)


class Unanswered(Exception):
    """A call came back without an answer."""


def children(node):
    count = node.get_child_count()
    if count < 0:
        raise Unanswered
    return filter(None, (node.get_child_at_index(index) for index in range(count)))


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
    except (GLib.Error, Unanswered):
        print("null", flush=True)  # The tree changed while it was being read, or the program did not answer.
