"""One computer: starting, settings, installation, and desktops that lack something."""

import os
import signal
import subprocess

from desktops import Computer, Services, wait_for
from desktops.computer import PROGRAMS
from system_test import SystemTest, main


def open_settings(computer):
    computer.open_panel()
    computer.screen.click("Settings…")


def is_on(computer, title):
    return computer.screen.find(title, role="check box").is_checked


class Shell(SystemTest):
    def test_settings_survive_a_restart(self):
        computer = self.computer("studio")
        entry = computer.home / ".config/autostart/llc.hollbet.wimbra.host.desktop"
        computer.launch()
        open_settings(computer)
        computer.screen.click("Share Clipboard", role="check box")
        computer.screen.click("Open at Login", role="check box")
        wait_for(entry.exists, "the autostart entry")
        self.assertIn(str((PROGRAMS / "cavuno").resolve()), entry.read_text())

        computer.restart()
        open_settings(computer)
        self.assertFalse(is_on(computer, "Share Clipboard"))
        self.assertTrue(is_on(computer, "Open at Login"))
        computer.screen.click("Open at Login", role="check box")
        wait_for(lambda: not entry.exists(), "the autostart entry to go")

        computer.screen.press("ctrl+q")
        self.assertEqual(computer.cavuno.wait(), 0)

    def test_a_second_launch_brings_the_first_forward(self):
        computer = self.computer("studio")
        first = computer.launch()
        first.wait_for_output("Advertising")
        self.assertEqual(computer.launch().wait(), 0)
        computer.screen.find("Share This Computer", window="Cavuno")
        self.assertIn(f"another Cavuno Host (pid {first.pid}) is running", computer.host_log)

    def test_a_crash_is_reported_at_the_next_start(self):
        computer = self.computer("studio")
        computer.launch().wait_for_output("Advertising")
        self.assertEqual(computer.cavuno.stop(signal.SIGSEGV), -signal.SIGSEGV)
        computer.launch()
        open_settings(computer)
        computer.screen.find("Crash Reports")

    def test_an_installed_copy_opens_pairing_links(self):
        computer = self.computer("studio")
        prefix = computer.home / ".local"
        subprocess.run(["cmake", "--install", PROGRAMS.parent, "--prefix", prefix], check=True)
        computer.run("desktop-file-validate", prefix / "share/applications/llc.hollbet.wimbra.host.desktop")
        self.assertTrue((prefix / "share/icons/hicolor/scalable/apps/llc.hollbet.wimbra.host.svg").exists())
        self.assertIn("llc.hollbet.wimbra.host.desktop", computer.run("gio", "mime", "x-scheme-handler/glissark"))
        computer.start("gio", "open", "cavuno://pair?incomplete")
        computer.screen.find("This isn’t a Cavuno pairing link*")

    def test_without_a_display_it_says_so(self):
        done = subprocess.run([PROGRAMS / "cavuno"], env={"PATH": os.defpath}, capture_output=True, text=True)
        self.assertEqual(done.returncode, 1)
        self.assertIn("Cavuno needs a desktop", done.stderr)

    def test_without_a_tray_the_panel_is_a_window(self):
        computer = self.computer("studio", services=Services(tray=False))
        computer.launch()
        computer.screen.find("Ready to connect")
        computer.screen.close("Cavuno")
        computer.screen.wait_until_gone("Ready to connect")
        computer.launch()
        computer.screen.find("Ready to connect")

    def test_without_a_keyring_it_says_so(self):
        computer = self.computer("studio", services=Services(keyring=False))
        computer.launch()
        computer.open_panel()
        computer.screen.find("Not accepting connections, Cavuno tries again by itself.")
        computer.screen.find("*keyring*")
        computer.screen.click("Pair a Device…")
        computer.screen.find("*keyring*", window="Pair a Device")

    def test_without_xtest_it_says_so(self):
        computer = self.computer("studio", services=Services(xtest=False))
        computer.launch()
        computer.screen.find("2 of 3 permissions. Missing Input Control", window="Set Up Cavuno")

    def test_without_avahi_or_sound_a_link_still_pairs_and_streams(self):
        lacking = Services(avahi=False, sound=False)
        both = self.two_computers(Computer("studio", services=lacking), Computer("laptop", (1600, 1000), lacking))
        host, viewer = both.host, both.viewer
        host.open_panel()
        host.screen.find("Missing Local Network")
        both.pair_by_link()
        viewer.screen.find("*Avahi*")
        both.type_into_terminal(both.open_terminal_on_host(), "It works")
        host.open_panel()
        host.screen.find("*sound*")


if __name__ == "__main__":
    main()
