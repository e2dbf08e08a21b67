"""Streams between two private desktops, with sound and typing, while faults come one after another.

It cuts the link, loses packets, kills either side and starts it again, changes the host's display mode, and restarts
the host's Avahi and sound server. After each fault the session must carry typing again. At the end no key or button
may be held on the host, its sound, keyboard layout and display mode must be as they were, the two computers must still
know each other, and the programs that ran throughout must not have gained descriptors, nor memory at a pace that would
matter over a day of such rounds.
"""

import argparse
import base64
import collections
import contextlib
import ctypes
import itertools
import json
import math
import os
import pathlib
import re
import signal
import statistics
import sys
import time

from desktops import Computer, Services, TwoComputers, become_root, unwind_on_signals, wait_for
from desktops.computer import PROGRAMS
from desktops.keyring import read_keyring

# A mode that the host's user may pick, which the session's matching never does for the viewer's 1600x1000 panel.
OTHER_MODE = "1024x768"
MATCHING = "Match the Resolution to the Device’s Screen"
# About as long as a round of the gentle faults takes.
LEAK_SECONDS = 12

def parse_arguments():
    parser = argparse.ArgumentParser(prog="scripts/soak", description=__doc__)
    parser.add_argument("--minutes", type=float, default=20, help="how long to go on (a round of faults takes ~12 s)")
    parser.add_argument(
        "--faults", type=lambda names: names.split(","), default=Soak.GENTLE,
        help=f"the faults of the rounds between the first and the last, of {','.join(Soak.GENTLE)}",
    )
    parser.add_argument(
        "--leak", type=int, default=0, metavar="KB",
        help=f"make both programs leak that many kB every {LEAK_SECONDS} s, to see that the check of memory catches it",
    )
    arguments = parser.parse_args()
    if unknown := set(arguments.faults) - set(Soak.GENTLE):
        parser.error(f"no such fault: {', '.join(unknown)}")
    return arguments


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
    """Memory in kB, and the kinds of open descriptors, of the computer's Cavuno: socket, pipe, anon_inode:[eventfd]…"""
    pid = computer.cavuno.pid
    memory = next(int(line.split()[1]) for line in open(f"/proc/{pid}/status") if line.startswith("VmRSS:"))
    kinds = collections.Counter()
    for descriptor in pathlib.Path(f"/proc/{pid}/fd").iterdir():
        with contextlib.suppress(FileNotFoundError):  # closed meanwhile
            kinds[re.sub(r":\[\d+\]$", "", os.readlink(descriptor))] += 1
    return memory, kinds


def state_of(host):
    """What a session must give back to the host."""
    return {
        "default sink": host.run("pactl", "get-default-sink"),
        "speakers muted": host.run("pactl", "get-sink-mute", "speakers"),
        "layout": host.run("setxkbmap", "-query"),
        "screen": host.run("xrandr", "--current").splitlines()[0],
        "mode": host.mode,
    }


def trust_of(computer):
    """What the computer knows of itself and of the computers that it trusts, as read from its keyring.

    The records' times and the addresses and displays last seen may change; who is trusted, by which key, may not.
    """
    items = read_keyring(computer)
    trusted = lambda key, fields: sorted(
        tuple(entry.get(field) for field in fields) for entry in json.loads(base64.b64decode(items.pop(key, "W10=")))
    )
    return {
        "approved devices": trusted("llc.hollbet.wimbra.host approvedDevices.v2", ("nodeID", "name")),
        "paired hosts": trusted("llc.hollbet.wimbra.client pairedHosts", ("id", "nodeID", "name")),
        # Its own keys and identifiers, which the others know it by.
        **items,
    }


class Soak:
    def __init__(self, both):
        self.both = both
        self.host, self.viewer = both.host, both.viewer
        self.lines = 0
        self.typed = None
        self.own_mode = self.host.mode
        self.colors = itertools.cycle(("#7a3b5a", "#3b5a7a", "#5a7a3b"))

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

    def check_picture(self, after):
        """Paints the host's desktop, which the viewer's picture must show in the shape of the host's mode."""
        color = next(self.colors)
        self.host.run("xsetroot", "-solid", color)
        width, height = map(int, self.host.mode.split()[0].split("x"))
        left, top, box_width, box_height = self.both.picture.box
        scale = min(box_width / width, box_height / height)
        # Bars beside a picture of another shape than its box, or nothing.
        bars = (box_width - width * scale) / 2, (box_height - height * scale) / 2
        shows = lambda x, y: self.viewer.screen.color_at(round(left + x), round(top + y))
        near = lambda x, y: all(abs(a - b) <= 16 for a, b in zip(shows(x, y), bytes.fromhex(color[1:])))

        # Near the host's bottom right corner, where its desktop shows beside the terminal.
        corner = box_width - bars[0] - 40 * scale, box_height - bars[1] - 40 * scale
        wait_for(lambda: near(*corner), lambda: f"{color} in the picture after {after}, not {shows(*corner)}")
        if bars[0] > 8 and near(bars[0] / 2, box_height / 2) or bars[1] > 8 and near(box_width / 2, bars[1] / 2):
            raise AssertionError(f"The picture kept its former shape after {after}")
        say(f"The picture follows after {after}.")

    def match_the_viewer(self, on):
        """Sets the host's display-mode matching through its settings window, as the host's user does."""
        self.host.open_panel()
        self.host.screen.click("Settings…")
        if self.host.screen.find(MATCHING, role="check box").is_checked != on:
            self.host.screen.click(MATCHING, role="check box")
            wait_for(lambda: self.host.screen.find(MATCHING, role="check box").is_checked == on, f"{MATCHING} {on}")
        self.host.screen.close(self.host.screen.find(MATCHING, role="check box").window)
        self.host.screen.wait_until_gone(MATCHING)

    def wait_for_mode(self, matched, after):
        """Waits for the host to stand in its own mode, or in one that fits the viewer's panel."""
        fits = lambda: (self.host.mode != self.own_mode) == matched and not self.host.mode.startswith(OTHER_MODE)
        wait_for(fits, lambda: f"the host's {'matched' if matched else 'own'} mode after {after}, not {self.host.mode}")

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

    def change_the_display_mode(self):
        # The host's own user picks another mode while the session runs, and then their own again.
        for size in (OTHER_MODE, self.own_mode.split()[0]):
            self.host.set_mode(size)
            self.check_picture(f"the host's user chose {size}")
        # The session fits the host's screen to the viewer's panel, and gives the user's mode back when told not to.
        self.match_the_viewer(True)
        self.wait_for_mode(True, "matching was switched on")
        self.check_picture(f"matching changed the mode to {self.host.mode}")
        self.match_the_viewer(False)
        self.wait_for_mode(False, "matching was switched off")
        self.check_picture("matching gave the mode back")
        self.check("the display mode changed")

    def kill_the_host(self):
        # While its screen fits the viewer's: X11 keeps the mode when the host dies, and its next start puts it back.
        self.match_the_viewer(True)
        self.wait_for_mode(True, "matching was switched on")
        self.host.cavuno.stop(signal.SIGKILL)
        # The viewer stays away until the host has been seen to give the mode back, and matching is off again.
        self.host.lose_packets(100)
        self.host.launch()
        self.wait_for_mode(False, "the host was killed and started again")
        self.match_the_viewer(False)
        self.host.lose_packets(0)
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
    GENTLE = ("cut_the_link", "lose_packets", "change_the_display_mode", "restart_avahi", "restart_the_sound_server")
    ALL = ("cut_the_link", "lose_packets", "kill_the_viewer", "change_the_display_mode", "restart_avahi",
           "kill_the_host", "restart_the_sound_server")


def growth(samples):
    """How much a quantity rises from one round to the next: the median of the slopes between every two rounds, and
    the bounds within which the true slope lies with 99% confidence (Sen's estimate, with Kendall's variance).
    """
    slopes = sorted((b - a) / (j - i) for (i, a), (j, b) in itertools.combinations(enumerate(samples), 2))
    n = len(samples)
    spread = 2.576 * math.sqrt(n * (n - 1) * (2 * n + 5) / 18)
    lower = max(0, math.floor((len(slopes) - spread) / 2))
    upper = min(len(slopes) - 1, math.ceil((len(slopes) + spread) / 2))
    return statistics.median(slopes), slopes[lower], slopes[upper]


# A day of such rounds brings thousands of faults more than a day of use does; what it would add is what matters.
DAY = 24 * 60 * 60


def leaks(samples, seconds_a_round, allowance):
    """Whether memory, sampled in kB after each round since the warm-up, grows as a leak does: surely, and by more
    than the allowance of kB over a day of rounds.

    An allocator settles in steps that come more and more rarely and then stop, and a program pages in code as it first
    runs it: neither adds up to much. A leak takes the same again in every round. So growth counts only where it would
    exceed the allowance over all the samples and over their later half too: growth that has stopped by then was the
    settling.
    """
    rounds = DAY / seconds_a_round
    return all(growth(part)[1] * rounds > allowance for part in (samples, samples[len(samples) // 2 :]))


def judge_growth(use, seconds_a_round):
    """Gives what grew in the rounds of the second half, the first being the warm-up in which caches and pools fill.

    Each sample holds, for both sides, the memory resident, the descriptors, and the memory handed out. Either memory
    may grow by a quarter of what was resident after the warm-up in a day of rounds.
    """
    problems = []
    for side, name in enumerate(("host", "viewer")):
        resident, kinds, handed_out = zip(*(sample[side] for sample in use))
        descriptors = [open_ones.total() for open_ones in kinds]
        half = len(use) // 2
        for memory, what in ((resident, "resident"), (handed_out, "handed out")):
            median, lower, upper = growth(memory[half:])
            day = f"{median * DAY / seconds_a_round / 1024:+.1f} MB over a day of rounds of {seconds_a_round:.0f} s"
            say(
                f"The {name}'s memory {what}: {memory[0]} kB after the first round, {memory[half]} kB after the warm-up"
                f" of {half} rounds, {memory[-1]} kB at the end, {median:+.1f} kB a round since ({lower:+.1f} to "
                f"{upper:+.1f}), {day}."
            )
            if leaks(memory[half:], seconds_a_round, resident[half] / 4):
                problems.append(f"the {name}'s memory {what} grew by {median:.1f} kB a round after the warm-up, {day}")
        say(f"The {name}: {min(descriptors)} to {max(descriptors)} descriptors, {max(descriptors[:half])} in the warm-up.")
        # A descriptor is held or not: after the warm-up, more than were ever open in it is a leak.
        if max(descriptors[half:]) > max(descriptors[:half]):
            most, before = (max(part, key=collections.Counter.total) for part in (kinds[half:], kinds[:half]))
            added = ", ".join(f"{count} {kind}" for kind, count in (most - before).items())
            problems.append(f"the {name} held {most.total()} descriptors, {before.total()} before: {added} more")
    return problems


def handed_out(computer):
    """The memory in kB that the computer's Cavuno has from its allocator and has not given back, as its probe told."""
    report = computer.home / f"memory-handed-out.{computer.cavuno.pid}"
    wait_for(report.exists, f"the memory probe of {computer.name}")
    return int(report.read_text()) // 1024


def soak(minutes, faults=Soak.GENTLE, leak=0):
    """Goes through the faults for that long, and gives what was not as it should be afterwards.

    With `leak`, both programs leak that many kB every LEAK_SECONDS, about a round's time.
    """
    problems = []
    probing = {"LD_PRELOAD": str(PROGRAMS / "libsoak-probe.so"), "SOAK_PROBE": "1"}
    leaking = {"LEAK_KB": str(leak), "LEAK_SECONDS": str(LEAK_SECONDS)} if leak else {}
    host = Computer("studio", services=Services(modes=True), environment=probing | leaking)
    viewer = Computer("laptop", (1600, 1000), environment=probing | leaking)
    with TwoComputers(host, viewer) as both:
        before = state_of(both.host)
        soak = Soak(both)
        soak.start()
        trusted = {computer.name: trust_of(computer) for computer in (both.host, both.viewer)}
        if not trusted[both.host.name]["approved devices"] or not trusted[both.viewer.name]["paired hosts"]:
            problems.append(f"pairing left a trust list empty: {trusted}")
        soak.run(Soak.ALL)
        began = time.monotonic()
        end = began + 60 * minutes
        use = []
        while time.monotonic() < end:
            soak.run(faults)
            use.append(tuple((*resources(computer), handed_out(computer)) for computer in (host, viewer)))
            (host_memory, host_kinds, host_use), (viewer_memory, viewer_kinds, viewer_use) = use[-1]
            say(f"Round {len(use) + 1}: host {host_memory} kB resident, {host_use} kB handed out and "
                f"{host_kinds.total()} descriptors, viewer {viewer_memory} kB, {viewer_use} kB and {viewer_kinds.total()}.")
        seconds_a_round = (time.monotonic() - began) / max(1, len(use))
        if use:
            soak.run(Soak.ALL)

        # The session ends while the host's screen fits the viewer's, which must give the host its own mode back.
        soak.match_the_viewer(True)
        soak.wait_for_mode(True, "matching was switched on")
        both.viewer.screen.close(both.host.name)
        both.host.open_panel()
        both.host.screen.find("Ready to connect")
        soak.tone.stop()
        held = HeldInput(both.host.display)
        wait_for(lambda: not held.keys() and not held.buttons(), lambda: f"nothing held, not {held.keys()}")
        with contextlib.suppress(TimeoutError):
            soak.wait_for_mode(False, "the session ended")
        after = state_of(both.host)
        problems += [f"{key}: {before[key]!r} became {after[key]!r}" for key in before if before[key] != after[key]]
        # From the panel that is open: the tray ignores a click that comes at once after the panel has closed.
        soak.match_the_viewer(False)
        soak.tone = both.host.play_tone(440)
        soak.reconnect()
        soak.check("the end, without pairing again")
        for computer in (both.host, both.viewer):
            now = trust_of(computer)
            problems += [f"{computer.name}'s {key}: {trusted[computer.name].get(key)} became {now.get(key)}"
                         for key in trusted[computer.name] | now if trusted[computer.name].get(key) != now.get(key)]

        if len(use) >= 10:
            problems += judge_growth(use, seconds_a_round)
        elif use:
            say(f"{len(use)} rounds are too few to judge whether memory and descriptors grow.")
    return problems


def main():
    arguments = parse_arguments()
    become_root()
    unwind_on_signals()
    problems = soak(arguments.minutes, arguments.faults, arguments.leak)
    for problem in problems:
        say(f"Problem: {problem}")
    say("All was given back." if not problems else f"{len(problems)} problems.")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
