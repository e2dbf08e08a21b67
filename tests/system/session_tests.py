"""Two computers, from fresh profiles, as their users would work them."""

import pathlib
import re
import signal
import time
import urllib.parse

from desktops import TwoComputers, wait_for
from desktops.internet import Box
from desktops.keyring import write_keyring_item
from desktops.steps import HOST_BACKGROUND
from desktops.switch import Switch
from system_test import SystemTest, main

BLACK = (0, 0, 0)
# After its last announcement, a viewer's network asks again after a host's record from 96 s to its end at 120 s.
RECORD_REFRESHED = 88
RECORD_LIFE = 120
# Long enough for the viewer's network to forget a silent host.
SILENCE = 150

# Copies its argument as this desktop's password managers do, marked as a secret, and holds it until it is stopped.
PASSWORD_MANAGER = """
import sys, tkinter
root = tkinter.Tk()
root.withdraw()
root.clipboard_clear()
root.clipboard_append(sys.argv[1])
root.clipboard_append("secret", type="x-kde-passwordManagerHint")
root.mainloop()
"""

ANNOUNCER = pathlib.Path(__file__).resolve().parent / "announcer.py"

# The names of the hosts that the computer's Avahi lists, from what it holds.
LISTED = """
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM)
names, loop = set(), GLib.MainLoop()
def heard(connection, sender, path, interface, signal, parameters):
    if signal == "ItemNew":
        names.add(parameters[2])
    elif signal in ("AllForNow", "Failure"):
        loop.quit()
bus.signal_subscribe(None, "org.freedesktop.Avahi.ServiceBrowser", None, None, None, Gio.DBusSignalFlags.NONE, heard)
browse = GLib.Variant("(iissu)", (-1, 0, "_glissark._udp", "local", 0))
bus.call_sync("org.freedesktop.Avahi", "/", "org.freedesktop.Avahi.Server", "ServiceBrowserNew", browse,
              GLib.VariantType("(o)"), Gio.DBusCallFlags.NONE, -1)
GLib.timeout_add_seconds(10, loop.quit)
loop.run()
print("\\n".join(sorted(names)))
"""


def is_near(color, wanted):
    return all(abs(one - other) <= 6 for one, other in zip(color, wanted))


def wait_for_color(both, x, y, wanted):
    """At a point of the host's screen, as the viewer shows it pixel for pixel."""
    left, top = both.picture.box[:2]
    seen = lambda: both.viewer.screen.color_at(left + x, top + y)
    wait_for(lambda: is_near(seen(), wanted), lambda: f"the colour {wanted}, not {seen()}")


class Sessions(SystemTest):
    def test_new_users_pair_work_and_come_back_after_a_restart(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.pair_by_code()
        both.show_picture_pixel_for_pixel()
        wait_for_color(both, 900, 700, bytes.fromhex(HOST_BACKGROUND[1:]))

        typed = both.open_terminal_on_host()
        both.type_into_terminal(typed, "Hello, World! <42>")
        self.assertTrue(host.screen.xdotool("getmouselocation").startswith("x:300 y:300 "))

        # The host's own tray icon, clicked from the viewer.
        both.click_on_host(host.size[0] - 12, 16)
        host.screen.find("Sharing with laptop*")

        host.play_tone(440)
        wait_for(lambda: viewer.hears(440), "the tone at the viewer")
        self.assertFalse(host.hears(440))

        viewer.screen.close(host.name)
        host.screen.find("Ready to connect")
        wait_for(lambda: host.hears(440), "the tone back at the host")

        host.restart()
        # Until the host has announced its new port, the viewer's network still lists the old one.
        host.cavuno.wait_for_output("Advertising")
        viewer.restart()
        both.show_computers()
        both.connect()
        both.type_into_terminal(typed, "Again")

    def connect_to_a_host_that_restarted(self, both=None):
        """Gives the two computers and when the host announced itself after its restart."""
        both = both or self.two_computers()
        both.pair_by_code()
        both.viewer.screen.close(both.host.name)
        # Its port changes, and the viewer stored the one of its first run.
        both.host.restart()
        both.host.cavuno.wait_for_output("Advertising")
        announced = time.monotonic()
        both.show_computers()
        both.connect()
        return both, announced

    def test_a_host_that_restarted_and_then_fell_silent_is_reached_at_the_first_try_again(self):
        both, announced = self.connect_to_a_host_that_restarted()
        host, viewer = both.host, both.viewer

        # Silent with its link up, and for long enough that the viewer's network forgets it, whose record of the host
        # lives 2 minutes from its last announcement and is asked after again in the last fifth of that.
        time.sleep(max(0, announced + RECORD_REFRESHED - time.monotonic()))
        host.lose_packets(100)
        silenced = time.monotonic()
        viewer.screen.find("Try Again", window=host.name, timeout=60)
        # The record lives from the last answer that the viewer's network heard, which a loaded computer may have
        # heard well after the announcement: at the latest, it runs out two minutes after the silence began.
        forgotten = silenced + RECORD_LIFE + 10 - time.monotonic()
        wait_for(lambda: not self.tiles(both, "local"), "the viewer's network to forget the host", forgotten)
        time.sleep(max(0, silenced + 40 - time.monotonic()))
        host.lose_packets(0)
        restored = time.monotonic()
        # It answers again, so the list must call it local long before its next announcement, and Try Again go there.
        try:
            wait_for(lambda: self.tiles(both, "local"), "the host to be listed as local again", 30)
            listed = f"{time.monotonic() - restored:.1f} s"
        except TimeoutError:
            listed = None
        print(f"The host was listed as local {listed or 'not within 30 s'} after its silence ended")
        # A minute after the session was given up as lost.
        time.sleep(max(0, max(silenced + 80, restored + 30) - time.monotonic()))

        pressed = time.monotonic()
        earlier = len(viewer.cavuno.output)
        viewer.screen.click("Try Again", window=host.name)
        both.wait_for_picture()
        took = time.monotonic() - pressed
        print(f"The picture came {took:.1f} s after Try Again")
        route = wait_for(lambda: re.search(r"Mbps, (\w+),", viewer.cavuno.output[earlier:]), "the session's route")[1]
        print(f"The session after Try Again went {route}")
        self.assertLess(took, 10)
        self.assertIsNotNone(listed, "the host listed as local within 30 s of its silence ending")
        self.assertEqual(route, "local")

    def test_a_host_whose_record_ran_out_is_asked_after_by_the_first_try_again_and_reached_by_it(self):
        # A third computer on the link browses for hosts too, as others on a network do.
        switch = self.enterContext(Switch())
        neighbour = self.enterContext(Box("neighbour"))
        computers = TwoComputers(self.computer("studio"), self.computer("laptop", (1600, 1000)))
        for computer in (computers.host, computers.viewer, neighbour):
            switch.plug(computer)
        computers.host.run("xsetroot", "-solid", HOST_BACKGROUND)
        computers.host.launch()
        computers.viewer.launch()
        both, _ = self.connect_to_a_host_that_restarted(computers)
        host, viewer = both.host, both.viewer

        # Longer than the viewer's network keeps the host's address.
        host.lose_packets(100)
        silenced = time.monotonic()
        viewer.screen.find("Try Again", window=host.name, timeout=60)
        # The record runs out while the browse still lists the host, and the viewer's network goes on asking after it,
        # ever more seldom.
        wait_for(lambda: not self.tiles(both, "local"), "the viewer's network to forget the host", RECORD_LIFE + 10)
        # The host's pointer would outlive the silence by an hour, and the browse go on listing it. But the neighbour's
        # questions go unanswered, and the viewer's network, which hears them, forgets the pointer too: its daemon no
        # longer lists the host at all, and only a question after it brings the host back. The lookups that followed
        # the host end with it, yet their next question is still a minute or more away, and a lookup begun meanwhile
        # waits for it rather than ask at once.
        listed = lambda: viewer.run("python3", "-c", LISTED).split()
        self.assertIn(host.name, listed())
        neighbour.start("python3", ANNOUNCER, "ask", 8).wait_for_output("done")
        wait_for(lambda: host.name not in listed(), "the viewer's network to list the host no more", 30)
        print(f"The viewer's network listed the host no more {time.monotonic() - silenced:.0f} s into the silence")
        time.sleep(max(0, silenced + SILENCE - time.monotonic()))
        host.lose_packets(0)
        # Well before the host announces itself again, or the viewer's network asks after it of its own accord.
        time.sleep(5)

        pressed = time.monotonic()
        earlier = len(viewer.cavuno.output)
        viewer.screen.click("Try Again", window=host.name)
        both.wait_for_picture()
        print(f"The picture came {time.monotonic() - pressed:.1f} s after Try Again, {SILENCE} s after the silence began")
        self.assertNotIn("Failed at", viewer.cavuno.output[earlier:])
        route = wait_for(lambda: re.search(r"Mbps, (\w+),", viewer.cavuno.output[earlier:]), "the session's route")[1]
        self.assertEqual(route, "local")

    @staticmethod
    def tiles(both, status):
        return both.viewer.screen.matching(f"{both.host.name}, {status}, *", role="push button", window="Cavuno")

    def test_a_viewer_that_cancels_lets_the_host_go_at_once_and_one_that_is_killed_within_seconds(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        # Its user cancels after the host's user has allowed it, and so approved it.
        both.show_computers()
        viewer.screen.click(f"Pair {host.name}")
        code = viewer.screen.find("Code *").name
        host.screen.click("Allow", window="Pairing Request")
        host.screen.click("Done", window="Pair a Device")
        host.open_panel()
        host.screen.find("Sharing with laptop*")
        viewer.screen.click("Cancel", window=host.name)
        cancelled = time.monotonic()
        host.screen.find("Ready to connect")
        self.assertLess(time.monotonic() - cancelled, 3, code)

        # A killed viewer says no goodbye. The host approved it already, and a link pairs it on its side too.
        both.pair_by_link()
        host.open_panel()
        host.screen.find("Sharing with laptop*")
        viewer.cavuno.stop(signal.SIGKILL)
        killed = time.monotonic()
        host.screen.find("Ready to connect")
        self.assertLess(time.monotonic() - killed, 10)

    def test_a_keyring_locked_in_the_middle_of_a_pairing_is_told_to_both_and_stores_nothing(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.show_computers()
        viewer.screen.click(f"Pair {host.name}")
        viewer.screen.find("Code *")
        viewer.screen.click("It Matches")
        # This desktop has no prompter, so it is as if the user dismissed the keyring's prompt.
        login = "/org/freedesktop/secrets/collection/login"
        host.run("gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                 "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock", f"['{login}']")
        host.screen.click("Allow", window="Pairing Request")
        viewer.screen.find("The computer couldn’t save this device, so pairing didn’t finish: The keyring is locked.")
        host.open_panel()
        host.screen.find("*Couldn’t save laptop: The keyring is locked.")
        host.screen.find("None yet.")
        host.screen.find("Ready to connect")

    def test_the_qr_code_is_the_link_and_a_second_process_delivers_it(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        link = both.copy_link()
        host.screen.save(host.home / "screen.png")
        self.assertEqual(host.run("zbarimg", "--quiet", "--nodbus", "--raw", "screen.png"), link)

        viewer.open_panel()
        second = viewer.launch(link)
        viewer.screen.find("Pair with “studio”?")
        viewer.screen.click("Pair", role="push button")
        host.screen.find("laptop is connected")
        both.wait_for_picture()
        self.assertEqual(second.wait(), 0)

        token = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)["token"][0]
        logs = [host.host_log, host.cavuno.output, viewer.host_log, viewer.cavuno.output, second.output]
        self.assertIn("paired", host.host_log)
        self.assertNotIn(token, "".join(logs))

    def test_a_viewer_sees_neither_the_pairing_window_nor_its_link(self):
        both = self.two_computers()
        host = both.host
        both.pair_by_code()
        both.show_picture_pixel_for_pixel()
        wait_for(lambda: "Clipboard to client" in host.cavuno.output, "the clipboard to be shared")
        both.copy_link()

        x, y, width, _ = host.screen.find("Pairing QR code").box
        white_margin = (x + width // 2, y + 4)
        self.assertEqual(host.screen.color_at(*white_margin), (255, 255, 255))
        wait_for_color(both, *white_margin, BLACK)

        # The host logs the length of all that it shares. Ordinary text, copied after the link, shows that it has looked.
        host.start("sh", "-c", "sleep 1; printf ordinary | xclip -quiet -selection clipboard")
        wait_for(lambda: "Clipboard to client: 8 bytes" in host.cavuno.output, "ordinary text to be shared")
        self.assertNotRegex(host.cavuno.output, r"Clipboard to client: \d\d+ bytes")

    def test_a_password_copied_before_the_viewer_connects_stays_concealed(self):
        both = self.two_computers()
        host = both.host
        manager = host.start("python3", "-c", PASSWORD_MANAGER, "hunter2-secret")
        targets = lambda: host.run("xclip", "-selection", "clipboard", "-t", "TARGETS", "-out", check=False)
        wait_for(lambda: "x-kde-passwordManagerHint" in targets(), lambda: f"the password on the clipboard: {manager.output}")
        both.pair_by_code()
        wait_for(lambda: "Clipboard to client" in host.cavuno.output, "the clipboard to be shared")

        # The password manager quits, and a clipboard manager takes its text over, unmarked.
        manager.stop()
        host.start("sh", "-c", "printf hunter2-secret | xclip -quiet -selection clipboard")
        host.start("sh", "-c", "sleep 2; printf ordinary | xclip -quiet -selection clipboard")
        wait_for(lambda: "Clipboard to client: 8 bytes" in host.cavuno.output, "ordinary text to be shared")
        self.assertNotIn("Clipboard to client: 14 bytes", host.cavuno.output)
        self.assertGreaterEqual(host.cavuno.output.count("Clipboard to client: 0 bytes, Mac is newer"), 2)

    def test_a_forgotten_device_stays_out(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.pair_by_code()
        host.open_panel()
        host.screen.click("More Options for laptop")
        host.screen.choose_last_menu_item()
        host.screen.click("Forget", role="push button")
        viewer.screen.find("Try Again", timeout=90)

        host.restart()
        host.open_panel()
        host.screen.find("None yet.")
        # As above: the viewer would dial the port that the host had before.
        host.cavuno.wait_for_output("Advertising")
        viewer.screen.find(f"{host.name}, local, *", role="push button")
        viewer.screen.click("Try Again")
        viewer.screen.find("“studio” didn’t accept this computer*", timeout=90)
        host.screen.find("Ready to connect")
        self.assertNotIn("Capture started", host.cavuno.output)


    def test_a_device_that_the_host_cannot_look_up_is_not_told_to_pair_again(self):
        both = self.two_computers()
        host, viewer = both.host, both.viewer
        both.pair_by_code()
        self.assertEqual(host.cavuno.stop(), 0)
        write_keyring_item(host, "llc.hollbet.wimbra.host", "approvedDevices.v2", "[damaged")

        host.launch().wait_for_output("Advertising")
        viewer.screen.find(f"{host.name}, local, *", role="push button")
        viewer.screen.find("Try Again", timeout=90)
        viewer.screen.click("Try Again")
        viewer.screen.find("The computer can’t read its list of approved devices now, so it can’t tell whether this "
                           "device is paired.*", timeout=90)
        self.assertEqual(viewer.screen.matching("*Unpair*"), [])

if __name__ == "__main__":
    main()
