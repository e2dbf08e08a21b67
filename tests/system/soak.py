"""Streams between two private desktops, with sound and typing, while faults come one after another.

It cuts the link, loses packets, kills either side and starts it again, and restarts the host's Avahi and sound
server. After each fault the session must carry typing again. At the end no key or button may be held on the host, its
sound and keyboard layout must be as they were, the two computers must still know each other, and the memory and
descriptors of the programs that ran throughout must not have grown.
"""

import argparse
import ctypes
import pathlib
import signal
import sys
import time

from desktops import TwoComputers, become_root, wait_for


def parse_arguments():
    parser = argparse.ArgumentParser(prog="scripts/soak", description=__doc__)
    parser.add_argument("--minutes", type=float, default=20, help="how long to go on (a round of faults takes ~2)")
    return parser.parse_args()


def say(line):
    print(f"{time.strftime('%H:%M:%S')} {line}", flush=True)


class HeldInput:
    """What an X server holds down: its keys and pointer buttons, read as any X client reads them."""

    def __init__(self, display):
        self._x = ctypes.CDLL("libX11.so.6")
        self._x.XOpenDisplay.restype = ctypes.c_void_p
        self._x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self._x.XDefaultRootWindow.restype = ctypes.c_ulong
        self._display = self._x.XOpenDisplay(display.encode())
        if not self._display:
            raise RuntimeError(f"cannot open the display {display}")

    def keys(self):
        keymap = (ctypes.c_char * 32)()
        self._x.XQueryKeymap(ctypes.c_void_p(self._display), keymap)
        return [8 * index + bit for index, byte in enumerate(keymap.raw) for bit in range(8) if byte >> bit & 1]

    def buttons(self):
        unused = ctypes.c_ulong()
        position = ctypes.c_int()
        mask = ctypes.c_uint()
        self._x.XQueryPointer(
            ctypes.c_void_p(self._display), ctypes.c_ulong(self._x.XDefaultRootWindow(ctypes.c_void_p(self._display))),
            *(ctypes.byref(unused),) * 2, *(ctypes.byref(position),) * 4, ctypes.byref(mask),
        )
        return mask.value & 0x1F00


def resources(computer):
    """Memory in kB and open descriptors of the computer's Cavuno."""
    pid = computer.cavuno.pid
    memory = next(int(line.split()[1]) for line in open(f"/proc/{pid}/status") if line.startswith("VmRSS:"))
    return memory, len(list(pathlib.Path(f"/proc/{pid}/fd").iterdir()))


def state_of(host):
    """What a session must give back to the host."""
    return {
        "default sink": host.run("pactl", "get-default-sink"),
        "speakers muted": host.run("pactl", "get-sink-mute", "speakers"),
        "layout": host.run("setxkbmap", "-query"),
        "screen": host.run("xrandr", "--current").splitlines()[0],
    }


class Soak:
    def __init__(self, both):
        self.both = both
        self.host, self.viewer = both.host, both.viewer
        self.lines = 0
        self.typed = None

    def start(self):
        self.both.pair_by_code()
        self.both.show_picture_pixel_for_pixel()
        self.typed = self.both.open_terminal_on_host()
        self.tone = self.host.play_tone(440)
        wait_for(lambda: self.viewer.hears(440), "the tone at the viewer")
        self.check("the session began")

    def check(self, after):
        """Types a line through the session, which must arrive, with the sound."""
        self.lines += 1
        self.both.type_into_terminal(self.typed, f"Line {self.lines}")
        wait_for(lambda: self.viewer.hears(440), lambda: f"the tone at the viewer after {after}")
        say(f"Typing and sound work after {after}.")

    def reconnect(self):
        self.both.show_computers()
        self.both.connect()
        self.both.show_picture_pixel_for_pixel()

    # The faults, in the order in which they come

    def cut_the_link(self):
        self.host.lose_packets(100)
        time.sleep(3)
        self.host.lose_packets(0)
        self.check("a 3-second cut")

    def lose_packets(self):
        self.host.lose_packets(5)
        self.check("5% of packets lost")
        self.host.lose_packets(0)

    def kill_the_viewer(self):
        # A key and a button held at the moment the viewer dies must not stay down on the host.
        self.both.click_on_host(300, 300)
        self.viewer.screen.xdotool("keydown", "shift", "mousedown", 1)
        self.viewer.cavuno.stop(signal.SIGKILL)
        self.viewer.screen.xdotool("keyup", "shift", "mouseup", 1)
        self.viewer.launch()
        self.reconnect()
        self.check("the viewer was killed")

    def kill_the_host(self):
        self.host.cavuno.stop(signal.SIGKILL)
        self.host.launch()
        # The viewer tries again by itself for a while, and then leaves that to its user.
        streaming = lambda: "Capture started" in self.host.cavuno.output
        wait_for(lambda: streaming() or self.viewer.screen.matching("Try Again"), "the viewer to come back", 90)
        if not streaming():
            self.viewer.screen.click("Try Again")
            wait_for(streaming, "the viewer to come back")
        self.both.wait_for_picture()
        self.both.show_picture_pixel_for_pixel()
        self.check("the host was killed")

    def restart_avahi(self):
        self.host.avahi.stop()
        self.host.start_avahi()
        self.check("Avahi restarted")

    def restart_the_sound_server(self):
        self.tone.stop()
        self.host.sound.stop()
        self.host.start_sound()
        self.tone = self.host.play_tone(440)
        self.check("the sound server restarted")

    def run(self, faults):
        for fault in faults:
            say(f"Fault: {fault.replace('_', ' ')}.")
            getattr(self, fault)()

    # Between the first and the last round, both programs live through all faults but the kills.
    GENTLE = ("cut_the_link", "lose_packets", "restart_avahi", "restart_the_sound_server")
    ALL = ("cut_the_link", "lose_packets", "kill_the_viewer", "restart_avahi", "kill_the_host",
           "restart_the_sound_server")


def soak(minutes):
    """Goes through the faults for that long, and gives what was not as it should be afterwards."""
    problems = []
    with TwoComputers() as both:
        before = state_of(both.host)
        soak = Soak(both)
        soak.start()
        soak.run(Soak.ALL)
        end = time.monotonic() + 60 * minutes
        use = []
        while time.monotonic() < end:
            soak.run(Soak.GENTLE)
            use.append((resources(both.host), resources(both.viewer)))
            say(f"Round {len(use) + 1}: host {use[-1][0]}, viewer {use[-1][1]} (kB resident, descriptors).")
        if use:
            soak.run(Soak.ALL)

        both.viewer.screen.close(both.host.name)
        both.host.open_panel()
        both.host.screen.find("Ready to connect")
        both.host.screen.press("Escape")
        soak.tone.stop()
        held = HeldInput(both.host.display)
        wait_for(lambda: not held.keys() and not held.buttons(), lambda: f"nothing held, not {held.keys()}")
        after = state_of(both.host)
        problems += [f"{key}: {before[key]!r} became {after[key]!r}" for key in before if before[key] != after[key]]
        soak.tone = both.host.play_tone(440)
        soak.reconnect()
        soak.check("the end, without pairing again")

        # Against the state after the first gentle round, once caches and pools have filled.
        if len(use) >= 3:
            for name, first, last in (("host", use[0][0], use[-1][0]), ("viewer", use[0][1], use[-1][1])):
                if last[0] > first[0] * 1.25 + 20_000 or last[1] > first[1] + 8:
                    problems.append(f"the {name} grew from {first} to {last} (kB, descriptors)")
    return problems


def main():
    arguments = parse_arguments()
    become_root()
    problems = soak(arguments.minutes)
    for problem in problems:
        say(f"Problem: {problem}")
    say("All was given back." if not problems else f"{len(problems)} problems.")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
