import contextlib
import dataclasses
import fnmatch
import glob
import json
import pathlib
import re
import signal
import subprocess

from .waiting import wait_for

AGENT = pathlib.Path(__file__).with_name("accessibility_agent.py")


@dataclasses.dataclass
class Element:
    window: str
    role: str
    name: str
    is_enabled: bool
    is_checked: bool
    box: list

    @property
    def center(self):
        x, y, width, height = self.box
        return x + width // 2, y + height // 2


class Screen:
    """A computer's desktop as its user meets it: read through the accessibility tree, worked with pointer and keys.

    Names and window titles are shell patterns.
    """

    def __init__(self, computer):
        self._computer = computer
        self._agent = computer.start("/usr/bin/python3", AGENT, stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def elements(self):
        def read():
            try:
                self._agent.popen.stdin.write(b"\n")
                self._agent.popen.stdin.flush()
                line = self._agent.popen.stdout.readline()
            except BrokenPipeError:
                line = b""
            if not line:
                raise RuntimeError(self._agent_ended())
            found = json.loads(line)
            return found is not None and [found]

        return [Element(**fields) for fields in wait_for(read, "the accessibility tree")[0]]

    def _agent_ended(self):
        """Its exit status and its last words, which it writes to its log rather than to its answers."""
        with contextlib.suppress(TimeoutError):
            self._agent.wait(5)
        status = self._agent.status
        if status is None:
            how = "is still running"
        elif status < 0:
            how = f"was killed by {signal.Signals(-status).name}"
        else:
            how = f"ended with {status}"
        words = self._agent.output.strip().splitlines()[-20:]
        told = "\n".join(words) if words else "nothing"
        return f"The accessibility agent on {self._computer.name} stopped answering: it {how}, and said:\n{told}"

    def matching(self, name, role="*", window="*"):
        patterns = (name, role, window)
        return [e for e in self.elements() if all(map(fnmatch.fnmatchcase, (e.name, e.role, e.window), patterns))]

    def find(self, name, role="*", window="*", timeout=30):
        """Waits for an enabled element."""
        enabled = lambda: next((e for e in self.matching(name, role, window) if e.is_enabled), None)
        return wait_for(enabled, lambda: f"{name!r} on {self._computer.name}, which shows:\n{self}", timeout)

    def wait_until_gone(self, name, role="*", window="*", timeout=30):
        left = lambda: self.matching(name, role, window)
        wait_for(lambda: not left(), lambda: f"{name!r} to leave {self._computer.name}, which still shows:\n{listed(left())}", timeout)

    def click(self, name, role="*", window="*"):
        frames = self.matching(glob.escape(self.find(name, role, window).window), role="frame")
        if frames:  # Otherwise it is in a dialog, which is in front already.
            self.activate(frames[0].name)
        self.click_at(*self.find(name, role, window).center)

    def click_at(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    def choose_last_menu_item(self):
        """Qt leaves pop-up menus out of the accessibility tree until they have the focus, so this goes by keyboard."""
        self.press("Up")
        self.press("Return")

    def type(self, text):
        self.xdotool("type", "--delay", 25, text)

    def press(self, keys):
        self.xdotool("key", keys)

    def window(self, title):
        """The X identifier of the topmost window with exactly that title."""

        def search():
            listed = self._computer.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
            found = [str(int(window, 16)) for window in reversed(re.findall(r"0x\w+", listed))]
            return next((w for w in found if self.xdotool("getwindowname", w, check=False) == title), None)

        return wait_for(search, f"the window {title!r} on {self._computer.name}")

    def activate(self, title):
        window = self.window(title)
        self.xdotool("windowactivate", window)
        wait_for(lambda: self.xdotool("getactivewindow", check=False) == window, f"{title!r} to get the focus")

    def close(self, title):
        """Through the window manager."""
        self.activate(title)
        self.press("alt+F4")

    def place(self, title, x, y, width, height):
        window = self.window(title)
        self.xdotool("windowmove", window, x, y, "windowsize", window, width, height)
        wait_for(lambda: f"{width}x{height}" in self.xdotool("getwindowgeometry", window), f"{title!r} to be resized")

    def save(self, path):
        self._computer.run("import", "-silent", "-window", "root", path)

    def color_at(self, x, y):
        """Red, green and blue."""
        text = self._computer.run("import", "-silent", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", 8, "txt:-")
        return tuple(bytes.fromhex(re.search("#([0-9A-F]{6})", text)[1]))

    def xdotool(self, *arguments, check=True):
        return self._computer.run("xdotool", *arguments, check=check)

    def __str__(self):
        return listed(e for e in self.elements() if e.name)


def listed(elements):
    return "\n".join(f"  [{e.window}] {e.role}: {e.name!r}" for e in elements)
