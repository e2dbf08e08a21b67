import contextlib

from .computer import Computer, connect
from .waiting import wait_for

HOST_BACKGROUND = "#2e7656"


class TwoComputers(contextlib.ExitStack):
    """A host and a viewer on one network, each running Cavuno, and the steps that their users take."""

    def __init__(self, host=None, viewer=None, wire=None):
        super().__init__()
        self.host = host or Computer("studio")
        self.viewer = viewer or Computer("laptop", (1600, 1000))
        self.wire = wire

    def __enter__(self):
        try:
            wire = self.wire and self.enter_context(self.wire)
            connect(self.enter_context(self.host), self.enter_context(self.viewer), wire)
            self.host.run("xsetroot", "-solid", HOST_BACKGROUND)
            self.host.launch()
            self.viewer.launch()
        except BaseException:
            self.close()
            raise
        return self

    def show_computers(self):
        self.viewer.open_panel()
        self.viewer.screen.click("Connect to Another Computer…")

    def pair_by_code(self, is_first=True):
        """Pairs through both computers' windows, which also connects them. Gives the code that both showed.

        Only the first device that the host pairs opens its pairing window, to show what comes next.
        """
        code = self.match_codes()
        self.host.screen.click("Allow")
        if is_first:
            self.host.screen.click("Done", window="Pair a Device")
        self.wait_for_picture()
        return code

    def match_codes(self):
        """Asks to pair from the viewer's list, and says on the viewer that both show the same code, which it gives.
        The host's user has yet to allow it."""
        host, viewer = self.host.screen, self.viewer.screen
        self.show_computers()
        viewer.click(f"Pair {self.host.name}")
        code = viewer.find("Code *").name
        host.find(code, window="Pairing Request")
        viewer.click("It Matches")
        viewer.find(f"Waiting for “{self.host.name}” to allow it…")
        return code.removeprefix("Code ")

    def copy_link(self):
        """Opens the host's pairing window, and gives the link that it offers."""
        self.host.open_panel()
        self.host.screen.click("Pair a Device…")
        self.host.screen.click("Copy Link")
        return wait_for(lambda: self.host.clipboard, "the copied link")

    def pair_by_link(self):
        link = self.copy_link()
        self.show_computers()
        self.viewer.launch(link)
        self.viewer.screen.click("Pair", role="push button")
        self.host.screen.click("Done", window="Pair a Device")
        self.wait_for_picture()

    def connect(self, status="local"):
        """Connects to the paired host, with the one click that this takes once the list gives it that status."""
        # A computer's tile is one element, with Connect along its bottom edge.
        self.viewer.screen.activate("Cavuno")
        left, top, width, height = self.viewer.screen.find(f"{self.host.name}, {status}, *", role="push button").box
        self.viewer.screen.click_at(left + width // 3, top + height - 36)
        self.wait_for_picture()

    def wait_for_picture(self):
        """The session window shows nothing but the picture once the first frame has come."""
        shown = lambda: [e.name for e in self.viewer.screen.matching("?*", window=self.host.name) if e.role != "frame"]
        wait_for(lambda: shown() == ["Remote display"], lambda: f"the picture, among {shown()}")

    def show_picture_pixel_for_pixel(self):
        self.viewer.screen.place(self.host.name, 40, 60, *self.host.size)
        wait_for(lambda: tuple(self.picture.box[2:]) == self.host.size, "the picture to follow its window")
        self.viewer.screen.activate(self.host.name)

    @property
    def picture(self):
        return self.viewer.screen.find("Remote display")

    def click_on_host(self, x, y, button=1):
        """Clicks a point of the host's screen, in the viewer's picture of it."""
        left, top, width, height = self.picture.box
        scale = min(width / self.host.size[0], height / self.host.size[1])
        self.viewer.screen.click_at(
            round(left + width / 2 + (x - self.host.size[0] / 2) * scale),
            round(top + height / 2 + (y - self.host.size[1] / 2) * scale),
            button,
        )

    def open_terminal_on_host(self):
        """Starts a terminal in which every line typed goes to a file, and gives that file."""
        typed = self.host.home / "typed.txt"
        typed.touch()
        program = f"echo 'This terminal runs on {self.host.name}.'; echo; cat >> {typed}"
        look = ["-T", "Terminal", "-fa", "Monospace", "-fs", 14, "-geometry", "72x18+160+140"]
        self.host.start("xterm", *look, "-e", "sh", "-c", program)
        self.host.screen.window("Terminal")
        return typed

    def type_into_terminal(self, typed, line):
        """Types a line at the viewer, and waits until the host's terminal has it."""
        self.click_on_host(300, 300)
        self.viewer.screen.type(line)
        self.viewer.screen.press("Return")
        wait_for(lambda: typed.read_text().endswith(line + "\n"), lambda: f"{line!r}, after {typed.read_text()!r}")
