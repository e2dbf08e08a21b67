"""One computer: starting, settings, installation, and desktops that lack something."""

import base64
import json
import os
import re
import signal
import subprocess
import time

from desktops import Computer, Services, wait_for
from desktops.computer import CHECKOUT, PROGRAMS
from desktops.keyring import read_keyring, unlock_keyring, write_keyring_item
from system_test import SystemTest, main


# The notice of a damaged settings file that was copied aside and written anew: where copying or writing failed, the
# notice says that the file is left as it is, and the test must not go on to read the damaged file as though mended.
KEPT_ASIDE = "Some settings couldn’t be read (it is cut short or damaged) and are back to their defaults. The damaged file is kept as *"


def open_settings(computer):
    computer.open_panel()
    computer.screen.click("Settings…")


def is_on(computer, title):
    return computer.screen.find(title, role="check box").is_checked


def show_computers(computer):
    computer.open_panel()
    computer.screen.click("Connect to Another Computer…")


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

    def test_damaged_files_keep_the_identity_and_a_full_disk_keeps_the_settings_and_whole_log_lines(self):
        computer = self.computer("studio")
        folder = computer.home / ".config/cavuno"
        logs = computer.home / ".local/state/Cavuno"
        computer.launch().wait_for_output("Advertising")
        computer.restart()  # Then every value that a start stores is there.
        computer.cavuno.wait_for_output("Advertising")
        self.assertEqual(computer.cavuno.stop(), 0)
        stored = (folder / "defaults.json").read_text()
        identity = json.loads(stored)["deviceID"]

        # Both files cut short, as a crash or a power cut leaves them.
        damaged = stored[: stored.index(identity) + len(identity) + 3] + '"sharesClipboard": fa\x00\x7f'
        (folder / "defaults.json").write_text(damaged)
        (logs / "host.log").write_text(computer.host_log[:-5])
        computer.launch()
        computer.open_panel()
        computer.screen.find(KEPT_ASIDE)
        self.assertEqual(json.loads((folder / "defaults.json").read_text())["deviceID"], identity)
        self.assertEqual([f.read_text() for f in folder.glob("defaults.json.damaged-*")], [damaged])
        self.assertEqual(computer.cavuno.stop(), 0)
        self.assert_whole_lines(computer.host_log)

        # Garbage in the middle, before the identity and what follows it.
        damaged = (folder / "defaults.json").read_text().replace('\n  "deviceID"', '\n\x01\x7f garbage\n  "deviceID"')
        (folder / "defaults.json").write_text(damaged)
        computer.launch()
        computer.open_panel()
        computer.screen.find(KEPT_ASIDE)
        self.assertEqual(json.loads((folder / "defaults.json").read_text())["deviceID"], identity)
        self.assertIn(damaged, [f.read_text() for f in folder.glob("defaults.json.damaged-*")])
        self.assertEqual(computer.cavuno.stop(), 0)

        # A full disk, in the computer's own mounts of the folders.
        for full in (folder, logs):
            computer.run("cp", "-a", full, computer.home / "copy")
            computer.run("mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", full)
            computer.run("sh", "-c", f"cp -a ~/copy/. {full} && rm -r ~/copy")
            computer.run("sh", "-c", f"cat /dev/zero > {full}/filler", check=False)
        before = computer.run("cat", folder / "defaults.json")
        kept = sorted(["defaults.json", "filler"] + [f.name for f in folder.glob("defaults.json.damaged-*")])
        computer.launch()
        open_settings(computer)
        computer.screen.click("Share Clipboard", role="check box")
        computer.screen.find("Couldn’t save the change: *No space left on device*")
        self.assertTrue(is_on(computer, "Share Clipboard"))
        self.assertEqual(computer.run("cat", folder / "defaults.json"), before)
        self.assertEqual(computer.run("ls", "-A", folder).split(), kept)

        for full in (folder, logs):
            computer.run("rm", full / "filler")
        computer.screen.click("Share Clipboard", role="check box")
        computer.screen.wait_until_gone("Couldn’t save the change*")
        computer.restart()
        open_settings(computer)
        self.assertFalse(is_on(computer, "Share Clipboard"))
        self.assertEqual(json.loads(computer.run("cat", folder / "defaults.json"))["deviceID"], identity)
        self.assert_whole_lines(computer.run("cat", logs / "host.log"))

        # Damaged on a full disk, the file can be neither copied aside nor replaced, and stays as it is.
        self.assertEqual(computer.cavuno.stop(), 0)
        kept = computer.run("ls", "-A", folder).split()
        computer.run("sh", "-c", f"cat /dev/zero > {folder}/filler", check=False)
        computer.run("sh", "-c", f"printf '{{\"deviceID\": \"{identity}\", \"sharesClipboard\": fa' > {folder}/defaults.json")
        damaged = computer.run("cat", folder / "defaults.json")
        computer.launch()
        computer.open_panel()
        computer.screen.find("Some settings couldn’t be read (it is cut short or damaged). The file is left as it is*")
        self.assertEqual(computer.run("ls", "-A", folder).split(), sorted(kept + ["filler"]))
        self.assertEqual(computer.run("cat", folder / "defaults.json"), damaged)

    def test_an_unreadable_trust_list_is_told_where_devices_are_listed_and_kept_aside_on_request(self):
        computer = self.computer("studio")
        self.damage_keyring_item(computer, "llc.hollbet.wimbra.host", "approvedDevices.v2")

        computer.launch()
        computer.open_panel()
        computer.screen.find("Couldn’t read the list of approved devices: it is damaged. *")
        computer.screen.click("Read It Again")
        computer.screen.find("Couldn’t read the list of devices")
        computer.screen.click("OK", role="push button")
        computer.open_panel()  # It closed when the alert took the focus.
        told = "Couldn’t read the list of approved devices: *"
        self.start_anew(computer, told, "llc.hollbet.wimbra.host approvedDevices.v2", computer.open_panel)

    def test_unlocking_the_keyring_brings_back_the_approved_devices_with_hosting(self):
        computer = self.computer("studio")
        computer.launch().wait_for_output("Advertising")
        self.assertEqual(computer.cavuno.stop(), 0)
        tablet = {"nodeID": "ab" * 32, "name": "Office Tablet"}
        write_keyring_item(computer, "llc.hollbet.wimbra.host", "approvedDevices.v2", json.dumps([tablet]))
        # This desktop has no prompter, so it is as if the user dismissed the keyring's prompt.
        login = "/org/freedesktop/secrets/collection/login"
        computer.run("gdbus", "call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                     "/org/freedesktop/secrets", "--method", "org.freedesktop.Secret.Service.Lock", f"['{login}']")

        computer.launch()
        computer.open_panel()
        computer.screen.find("Not accepting connections*")
        told = "Couldn’t read the list of approved devices: The keyring is locked. *"
        computer.screen.find(told)
        computer.screen.find("None yet.")

        unlock_keyring(computer)
        computer.screen.find("Ready to connect*")
        computer.screen.find("Office Tablet*")
        computer.screen.wait_until_gone(told)
        self.assertEqual(computer.screen.matching("None yet."), [])

    def test_an_unreadable_list_of_paired_computers_is_told_and_kept_aside_on_request(self):
        computer = self.computer("studio")
        self.damage_keyring_item(computer, "llc.hollbet.wimbra.client", "pairedHosts")

        computer.launch()
        show_computers(computer)
        computer.screen.find("Your paired computers couldn’t be read from the keyring*")
        told = "Your paired computers couldn’t be read*"
        self.start_anew(computer, told, "llc.hollbet.wimbra.client pairedHosts", lambda: show_computers(computer))

    def damage_keyring_item(self, computer, service, account):
        """After a first start, leaves the item holding what no list reads."""
        computer.launch().wait_for_output("Advertising")
        self.assertEqual(computer.cavuno.stop(), 0)
        write_keyring_item(computer, service, account, "[damaged")

    def start_anew(self, computer, told, item, show_list):
        """Starts the list anew where the window tells of it, and finds it empty after a restart."""
        computer.screen.click("Start a New List…")
        computer.screen.click("Start a New List", role="push button")
        computer.screen.wait_until_gone(told)
        self.assert_started_anew(computer, item)
        computer.restart()
        show_list()
        computer.screen.find("None yet.")
        self.assertEqual(computer.screen.matching(told), [])

    def assert_started_anew(self, computer, item):
        """The item, named by its service and account, holds an empty list, and what it held is kept aside."""
        items = read_keyring(computer)
        self.assertEqual(base64.b64decode(items.pop(item)), b"[]")
        aside = [base64.b64decode(secret) for name, secret in items.items() if name.startswith(item + ".")]
        self.assertEqual(aside, [b"[damaged"])

    def assert_whole_lines(self, log):
        """No line runs on from one that was cut short."""
        stamp = r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z "
        self.assertEqual(len(re.findall(stamp, log)), len(re.findall("^" + stamp, log, re.MULTILINE)), log)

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

    def test_an_installed_copy_opens_pairing_links_until_it_is_uninstalled(self):
        computer = self.computer("studio")
        prefix = computer.home / ".local"
        # The desktop's own files beside the installed ones, which the uninstall must leave alone.
        files = lambda: sorted(path for folder in ("bin", "share") for path in prefix.glob(f"{folder}/**/*") if path.is_file())
        before = files()
        subprocess.run([CHECKOUT / "scripts/install", "--prefix", prefix], check=True, capture_output=True)
        computer.run("desktop-file-validate", prefix / "share/applications/llc.hollbet.wimbra.host.desktop")
        self.assertTrue((prefix / "share/icons/hicolor/scalable/apps/llc.hollbet.wimbra.host.svg").exists())
        self.assertIn("llc.hollbet.wimbra.host.desktop", computer.run("gio", "mime", "x-scheme-handler/glissark"))

        # The computer names no desktop, so xdg-open reads the entry itself, as it does on desktops it does not know.
        # The first link starts Cavuno; the second one's copy hands its link over.
        for opener in (["xdg-open"], ["gio", "open"]):
            computer.start(*opener, "cavuno://pair?incomplete")
            computer.screen.find("This isn’t a Cavuno pairing link*")
            computer.screen.press("Escape")
            computer.screen.wait_until_gone("This isn’t a Cavuno pairing link*")

        subprocess.run([CHECKOUT / "scripts/uninstall", "--prefix", prefix], check=True, capture_output=True)
        self.assertEqual(files(), before)
        self.assertEqual(computer.run("xdg-mime", "query", "default", "x-scheme-handler/glissark"), "")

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

    def test_without_a_tray_a_controlled_host_still_shows_it(self):
        both = self.two_computers(Computer("studio", services=Services(tray=False)))
        host, viewer = both.host, both.viewer
        host.screen.close("Cavuno")
        host.screen.wait_until_gone("Ready to connect")
        both.pair_by_code()  # Whose request reaches a host that shows no window.
        indicator = "Sharing with laptop"
        host.screen.find("Controlled by laptop*", window=indicator)
        host.screen.close(indicator)
        time.sleep(1)
        self.assertTrue(host.screen.matching("Controlled by laptop*", window=indicator))
        host.screen.click("Open Cavuno’s Panel", window=indicator)
        host.screen.find("Can Control This Computer", window="Cavuno")
        host.screen.close("Cavuno")

        host.screen.click("Disconnect", window=indicator)
        host.screen.wait_until_gone("*", window=indicator)
        viewer.screen.click("Try Again")
        both.wait_for_picture()
        host.screen.find("Controlled by laptop*", window=indicator)

        tray = host.start_tray()
        host.screen.wait_until_gone("*", window=indicator)
        host.open_panel()
        host.screen.find("Controlled by laptop*")
        tray.stop()
        host.screen.find("Controlled by laptop*", window=indicator)

    def test_without_a_keyring_it_says_what_is_missing_and_goes_on_once_there_is_one(self):
        computer = self.computer("studio", services=Services(keyring=False))
        computer.launch()
        computer.open_panel()
        remedy = "Install gnome-keyring, or turn on another Secret Service such as KeePassXC’s, and Cavuno goes on by itself."
        computer.screen.find(f"Not accepting connections, {remedy}")
        missing = "This desktop runs no keyring (a Secret Service, such as gnome-keyring)."
        computer.screen.find(f"Remote access: {missing}")
        computer.screen.find(f"Couldn’t read the list of approved devices: {missing} *")
        self.assertEqual(computer.screen.matching("*.).*"), [])
        # Neither can help while there is no keyring, and the list comes back with one.
        self.assertEqual(computer.screen.matching("Read It Again") + computer.screen.matching("Start a New List…"), [])
        computer.screen.click("Pair a Device…")
        computer.screen.find("*keyring*", window="Pair a Device")

        computer.start("sh", "-c", "printf password | gnome-keyring-daemon --foreground --unlock --components=secrets")
        computer.screen.find("Pairing QR code", window="Pair a Device")
        computer.screen.click("Close", window="Pair a Device")
        computer.open_panel()
        computer.screen.find("Ready to connect*")
        computer.screen.wait_until_gone("Couldn’t read the list of approved devices*")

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
