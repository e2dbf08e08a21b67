"""Reads every application's accessibility tree over and over, as a screen reader does, until it is ended.

It walks the whole tree every few milliseconds and also reads each element that an event names, as soon as it hears of
it. It prints each name the first time it meets it, and a line after each walk, so that a test can tell what it saw.
"""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib

PERIOD_MS = 3
EVENTS = ("object:children-changed", "object:state-changed", "object:property-change", "object:visible-data-changed",
          "focus:", "window:")

seen = set()


def read(node, depth=0, recursive=True):
    """Everything a screen reader asks of one element, then the same of its children."""
    name = node.get_name()
    node.get_role_name()
    node.get_description()
    node.get_state_set()
    node.get_index_in_parent()
    node.get_relation_set()
    node.get_attributes()
    if node.get_parent() is not None:
        node.get_parent().get_child_count()
    interfaces = node.get_interfaces()
    if "Component" in interfaces:
        Atspi.Component.get_extents(node, Atspi.CoordType.SCREEN)
    if "Action" in interfaces:
        for index in range(Atspi.Action.get_n_actions(node)):
            Atspi.Action.get_action_name(node, index)
    if "Text" in interfaces:
        Atspi.Text.get_text(node, 0, -1)
    if name and name not in seen:
        seen.add(name)
        print(name, flush=True)
    if recursive and depth < 40:
        # As a reader whose count dates from before a child went, it also asks for the one after the last.
        for index in range(node.get_child_count() + 1):
            if (child := node.get_child_at_index(index)) is not None:
                read(child, depth + 1)


def read_quietly(node, recursive=True):
    try:
        read(node, recursive=recursive)
    except GLib.Error:
        pass  # The element went while it was being read, as elements do.


def walk():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        if (application := desktop.get_child_at_index(index)) is not None:
            application.set_cache_mask(Atspi.Cache.NONE)
            read_quietly(application)
    print("walked", flush=True)
    return GLib.SOURCE_CONTINUE


def heard(event):
    if event.source is not None:
        read_quietly(event.source, recursive=False)


listener = Atspi.EventListener.new(heard)
for kind in EVENTS:
    listener.register(kind)
print("reading", flush=True)
GLib.timeout_add(PERIOD_MS, walk)
Atspi.event_main()
