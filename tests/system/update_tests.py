"""An installed copy and a publisher's web server on the same computer."""

import filecmp
import json
import shutil

from desktops import wait_for
from desktops.computer import CHECKOUT, PROGRAMS
from system_test import SystemTest, main

NEXT = PROGRAMS / "cavuno-next"
NEXT_VERSION = "999.0.0"
PANEL = "Cavuno update"


def publish_next_version(computer):
    """Serves a signed release from the computer's home folder, and configures the next launch to trust it."""
    (computer.home / "release").symlink_to(NEXT)
    (computer.home / "notes.html").write_text("<ul><li>Sharper text</li><li>Faster start</li></ul>")
    server = computer.start("/usr/bin/python3", CHECKOUT / "tests/system/release_server.py")
    url = server.wait_for_output("/\n").output.split()[-1]

    computer.run("openssl", "genpkey", "-algorithm", "ed25519", "-out", "key.pem")
    release = ["--version", NEXT_VERSION, "--build", 999, "--url", url + "release", "--notes", "notes.html"]
    key = computer.run(CHECKOUT / "scripts/sign-release", NEXT, "--key", "key.pem", "--feed", "feed.json", *release)
    computer.configure(UpdateFeedURL=url + "feed.json", UpdatePublicKey=key)


class Updates(SystemTest):
    def test_an_installed_copy_updates_itself_and_tells_what_is_new_once(self):
        computer = self.computer("studio")
        screen = computer.screen
        computer.program = shutil.copy(PROGRAMS / "cavuno", computer.home)
        computer.launch().wait_for_output("Advertising")  # The first launch shows no panel.
        publish_next_version(computer)
        computer.restart()

        screen.find(f"Version {NEXT_VERSION} is available", window=PANEL)
        screen.click("Install", window=PANEL)
        screen.click("Install and restart", window="Software Update")

        screen.find(f"What's new in version {NEXT_VERSION}", window=PANEL)
        screen.find("Faster start", window=PANEL)
        self.assertTrue(filecmp.cmp(f"/proc/{computer.cavuno.pid}/exe", NEXT, shallow=False))
        self.assertEqual(computer.run(computer.program, "--version"), f"Cavuno {NEXT_VERSION} (999)")
        screen.click("Got it")
        screen.wait_until_gone("*", window=PANEL)

        computer.open_panel()
        screen.click("Check for Updates…")
        screen.find(f"There is no version newer than {NEXT_VERSION}.")

        # The note would come before the daily check, so the end of one tells that it has stayed away.
        self.assertEqual(computer.cavuno.stop(), 0)
        file = computer.home / ".config/cavuno/defaults.json"
        defaults = json.loads(file.read_text())
        del defaults["cavuno.updates.lastCheckAt"]
        file.write_text(json.dumps(defaults))
        computer.launch()
        wait_for(lambda: "cavuno.updates.lastCheckAt" in file.read_text(), "the daily check")
        self.assertEqual(screen.matching("*", window=PANEL), [])

    def test_the_update_panel_leaves_the_keyboard_with_the_remote_desktop(self):
        both = self.two_computers()
        viewer = both.viewer
        typed = both.open_terminal_on_host()
        viewer.cavuno.wait_for_output("Advertising")

        # The server holds its answer back until the session is under way.
        publish_next_version(viewer)
        (viewer.home / "hold").touch()
        viewer.restart()
        both.pair_by_code()
        both.type_into_terminal(typed, "Before")
        (viewer.home / "hold").unlink()

        viewer.screen.find("Install", window=PANEL)
        panel = viewer.screen.window(PANEL)
        self.assertEqual(viewer.screen.xdotool("getactivewindow", "getwindowname"), both.host.name)
        viewer.screen.type("After")
        viewer.screen.press("Return")
        wait_for(lambda: typed.read_text() == "Before\nAfter\n", lambda: f"the keys, after {typed.read_text()!r}")
        self.assertIn("4294967295", viewer.run("xprop", "-id", panel, "_NET_WM_DESKTOP"), "on every workspace")

        # Once the user turns to it, it does take keys.
        viewer.screen.activate(PANEL)
        for key in ("Tab", "Tab", "Tab", "space"):
            viewer.screen.press(key)
        viewer.screen.find("Remind me tomorrow")
        viewer.screen.press("Return")
        viewer.screen.wait_until_gone("*", window=PANEL)
        self.assertIn("remindAfter", (viewer.home / ".config/cavuno/defaults.json").read_text())


if __name__ == "__main__":
    main()
