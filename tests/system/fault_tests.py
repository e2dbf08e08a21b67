"""Faults that the soak does not reach: viewers that all connect at one moment, and a pairing cut short by a kill."""

import fnmatch
import os
import pathlib
import signal
import threading
import time

from desktops import Services, TwoComputers, wait_for
from desktops.internet import Box
from desktops.switch import Switch
from soak import HeldInput, resources, state_of, trust_of
from system_test import SystemTest, main

# The host may take that long to notice a viewer that has gone without a word.
SILENCE_NOTICED = 70
# Longer than a viewer that is still there ever stays silent, and shorter than the host waits before it gives one up.
GONE_QUIET = 2.5


ANNOUNCER = pathlib.Path(__file__).resolve().parent / "announcer.py"


def main_thread_seconds(computer):
    """The processor time that the main thread of the computer's Cavuno has taken."""
    fields = pathlib.Path(f"/proc/{computer.cavuno.pid}/task/{computer.cavuno.pid}/stat").read_text()
    utime, stime = fields.rsplit(")", 1)[1].split()[11:13]
    return (int(utime) + int(stime)) / os.sysconf("SC_CLK_TCK")


def resident_megabytes(computer):
    status = pathlib.Path(f"/proc/{computer.cavuno.pid}/status").read_text().splitlines()
    return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:")) / 1024


def is_untrusting(computer):
    """Whether the computer has approved no device and pairs with no host, as its keyring says."""
    trust = trust_of(computer)
    return not trust["approved devices"] and not trust["paired hosts"]


class Faults(SystemTest):
    def test_three_viewers_that_connect_at_one_moment_leave_one_in_control_and_nothing_held(self):
        switch = self.enterContext(Switch())
        host = self.computer("studio")
        # Sound plays no part here, and four computers with it would only make the machine slower.
        viewers = [self.computer(name, services=Services(sound=False)) for name in ("laptop", "desk", "attic")]
        for computer in (host, *viewers):
            switch.plug(computer)
            computer.launch()
        before = state_of(host)
        sides = [TwoComputers(host, viewer) for viewer in viewers]
        # A list that grows moves its rows, also under a click on its way: on a busy computer the other viewers were
        # still coming into view, and a viewer asked to pair with one of them. Each waits until it lists them all.
        for side in sides:
            side.show_computers()
            for other in (host, *viewers):
                if other is not side.viewer:
                    side.viewer.screen.find(f"Pair {other.name}")
        for index, side in enumerate(sides):
            side.pair_by_code(is_first=index == 0)

        use = []
        for number in range(1, 5):
            self.close_sessions(host, viewers)
            self.connect_at_one_moment(sides)
            winner = self.check_one_controls(host, viewers)
            self.close_sessions(host, viewers)
            held = HeldInput(host.display)
            wait_for(lambda: not held.keys() and not held.buttons(), lambda: f"nothing held, not {held.keys()}")
            self.assertEqual(state_of(host), before, f"after round {number}, won by {winner}")
            use.append(resources(host))
            print(f"Round {number}, won by {winner}: {use[-1][0]} kB resident, {use[-1][1].total()} descriptors")

        # Caches and pools fill in the first two rounds; after them, nothing more may stay.
        (warm_memory, warm_kinds), (memory, kinds) = use[1], use[-1]
        self.assertLessEqual(kinds.total(), warm_kinds.total(), f"held after the rounds: {kinds - warm_kinds}")
        # A frame of the host's screen is 4 MB: the six sessions of two rounds, each keeping one, would pass this thrice.
        self.assertLess(memory - warm_memory, 8 * 1024, f"{warm_memory} kB became {memory} kB")
        self.assertEqual(sorted(name for _, name in trust_of(host)["approved devices"]), sorted(v.name for v in viewers))
        for viewer in viewers:
            self.assertEqual([name for _, _, name in trust_of(viewer)["paired hosts"]], [host.name])

    def test_services_that_come_and_go_cost_the_viewer_little_and_leave_the_paired_host_listed(self):
        switch = self.enterContext(Switch())
        host = self.computer("studio", services=Services(sound=False))
        viewer = self.computer("laptop", (1600, 1000), services=Services(sound=False))
        passer = self.enterContext(Box("passer"))
        for computer in (host, viewer, passer):
            switch.plug(computer)
        for computer in (host, viewer):
            computer.launch()
        both = TwoComputers(host, viewer)
        both.pair_by_code()
        viewer.screen.close(host.name)
        viewer.screen.activate("Cavuno")
        tile = f"{host.name}, local, *"
        wait_for(lambda: viewer.screen.matching(tile, role="push button", window="Cavuno"), "the paired host's tile")
        settled = resident_megabytes(viewer)

        def watch(what, seconds, announcer=None):
            """Samples the viewer every 5 s: its main thread's share of a core since the last sample, its memory, and
            whether it shows the paired host. Gives the samples."""
            samples = []
            start = time.monotonic()
            while time.monotonic() - start < seconds:
                before, at = main_thread_seconds(viewer), time.monotonic()
                time.sleep(5)
                busy = (main_thread_seconds(viewer) - before) / (time.monotonic() - at)
                # One reading of the window, which among a thousand rows takes many seconds, tells both. A window
                # that does not answer for half a minute shows the user nothing either.
                try:
                    shown = viewer.screen.matching("*", window="Cavuno")
                except TimeoutError:
                    shown = None
                is_listed = any(fnmatch.fnmatchcase(e.name, tile) and e.role == "push button" for e in shown or [])
                samples.append((round(time.monotonic() - start), busy, resident_megabytes(viewer), is_listed))
                print(f"{what} {samples[-1][0]:4} s: main thread {busy:4.0%}, {samples[-1][2]:5.0f} MB, ", end="")
                if shown is None:
                    print("the window unanswered")
                else:
                    listed = sum(fnmatch.fnmatchcase(e.name, "Pair passer-*") for e in shown)
                    print(f"the paired host {'shown' if is_listed else 'missing'}, {listed} others listed")
            return samples

        # Each service is withdrawn only by no longer being answered for, so that the viewer's network keeps listing it
        # until its records run out, up to 120 s after it came: up to 1,200 at a time.
        churn = passer.start("python3", ANNOUNCER, "lapse", 120)
        churn.wait_for_output("announcing")
        during = watch("churn", 120)
        churn.wait_for_output("done")
        lapsing = watch("as they lapse", 130)
        after = watch("after the churn", 30)

        crowd = passer.start("python3", ANNOUNCER, "crowd", 1000)
        crowd.wait_for_output("done")
        among = watch("among 1,000", 30)
        crowd.stop()
        gone = watch("after the 1,000", 30)

        samples = during + lapsing + after + among + gone
        self.assertTrue(all(shown for *_, shown in samples), "the paired host listed throughout")
        # Once the network is quiet again, the viewer is idle within seconds.
        for quiet in (after, gone):
            self.assertLess(max(busy for _, busy, _, _ in quiet[2:]), 0.3, quiet)
        self.assertLess(max(megabytes for _, _, megabytes, _ in samples), settled + 100, f"from {settled:.0f} MB")

    def close_sessions(self, host, viewers):
        for viewer in viewers:
            if viewer.screen.matching("*", role="frame", window=host.name):
                viewer.screen.close(host.name)
                viewer.screen.wait_until_gone("*", window=host.name)
        host.open_panel()
        host.screen.find("Ready to connect")

    def connect_at_one_moment(self, sides):
        """Each viewer's user clicks Connect on the host's tile, all of them at once."""
        spots = []
        for side in sides:
            side.viewer.screen.activate("Cavuno")
            left, top, width, height = side.viewer.screen.find(f"{side.host.name}, local, *", role="push button").box
            spots.append((side.viewer.screen, left + width // 3, top + height - 36))
        start = threading.Barrier(len(spots))

        def click(screen, x, y):
            start.wait()
            screen.click_at(x, y)

        clicks = [threading.Thread(target=click, args=spot) for spot in spots]
        for each in clicks:
            each.start()
        for each in clicks:
            each.join()

    def check_one_controls(self, host, viewers):
        """One viewer shows the picture, and each of the others was told which one took control from it."""
        names = {viewer.name for viewer in viewers}

        def outcome():
            shown = {v.name: [e.name for e in v.screen.matching("?*", window=host.name) if e.role != "frame"] for v in viewers}
            streaming = [name for name, seen in shown.items() if seen == ["Remote display"]]
            told = {
                name: next((text for text in seen if text.startswith("Another device (")), None)
                for name, seen in shown.items()
                if name not in streaming
            }
            return len(streaming) == 1 and all(told.values()) and (streaming[0], told, shown)

        winner, told, shown = wait_for(outcome, lambda: f"one viewer in control, the others told so: {outcome()}")
        by = {name: text.removeprefix("Another device (").split(") took control")[0] for name, text in told.items()}
        for name, other in by.items():
            self.assertIn(other, names - {name}, f"{name} was told {told[name]!r}")
        self.assertIn(winner, by.values(), f"nobody was told that {winner} took control: {told}")
        host.open_panel()
        host.screen.find(f"Sharing with {winner}*")
        return winner

    def test_a_viewer_killed_between_its_match_and_the_allow_leaves_no_trace_nor_prompt(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.match_codes()
        viewer.cavuno.stop(signal.SIGKILL)
        host.screen.wait_until_gone("*", window="Pairing Request", timeout=SILENCE_NOTICED)
        viewer.launch()
        self.assertTrue(is_untrusting(host) and is_untrusting(viewer))
        # Nothing is left waiting for an answer that will not come: the next request is shown and allowed.
        both.pair_by_code()

    def test_an_allow_pressed_just_after_the_viewer_was_killed_saves_nothing_and_says_so(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.match_codes()
        viewer.cavuno.stop(signal.SIGKILL)
        time.sleep(GONE_QUIET)
        host.screen.click("Allow", window="Pairing Request")
        host.screen.wait_until_gone("*", window="Pairing Request", timeout=5)
        self.assertTrue(is_untrusting(host) and is_untrusting(viewer))
        host.open_panel()
        host.screen.find(f"{viewer.name} went away before it was allowed, so nothing was saved. It can ask to pair again.")

        # A viewer that is there is allowed however long the host's user takes.
        viewer.launch()
        both.match_codes()
        time.sleep(GONE_QUIET)
        host.screen.click("Allow", window="Pairing Request")
        host.screen.click("Done", window="Pair a Device")
        both.wait_for_picture()

    def test_a_host_killed_between_the_match_and_its_allow_leaves_no_trace_nor_prompt(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.match_codes()
        host.cavuno.stop(signal.SIGKILL)
        viewer.screen.find(f"Couldn’t connect to “{host.name}”", window=host.name, timeout=SILENCE_NOTICED)
        host.launch()
        host.cavuno.wait_for_output("Advertising")
        self.assertFalse(host.screen.matching("*", window="Pairing Request"))
        self.assertTrue(is_untrusting(host) and is_untrusting(viewer))
        viewer.screen.close(host.name)
        both.pair_by_code()


if __name__ == "__main__":
    main()
