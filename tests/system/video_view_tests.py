"""What a program on the host gets of the keys, buttons and wheel that a real X server gives the session window."""

import re
import signal

from desktops import wait_for
from system_test import SystemTest, main

EVENT = re.compile(r"(\w+) event,.*\n.* root:\((\d+),(\d+)\),\n.*(?:keysym 0x\w+, (\w+)\)|button (\d+))")


class VideoView(SystemTest):
    def setUp(self):
        self.both = self.two_computers()
        self.viewer = self.both.viewer.screen
        self.both.pair_by_code()
        self.both.show_picture_pixel_for_pixel()
        self.recorder = self.both.host.start(
            "stdbuf", "-oL", "xev", "-geometry", "1000x600+100+100", "-event", "keyboard", "-event", "button"
        )
        self.both.host.screen.activate("Event Tester")
        self.checked = 0

    def point_at(self, x, y):
        left, top = self.both.picture.box[:2]
        self.viewer.xdotool("mousemove", left + x, top + y)

    def next_events(self, count):
        """Such as "KeyPress Tab" and "ButtonPress 1 at 300,200"."""

        def seen():
            events = EVENT.findall(self.recorder.output)[self.checked :]
            return [f"{kind} {key}" if key else f"{kind} {button} at {x},{y}" for kind, x, y, key, button in events]

        wait_for(lambda: len(seen()) >= count, lambda: f"{count} events on the host, not only {seen()}")
        events = seen()[:count]
        self.checked += count
        return events

    def expect(self, *wanted):
        self.assertEqual(self.next_events(len(wanted)), list(wanted))

    def hold(self, key):
        # One at a time: a window manager looks at a click first, and a key can overtake it meanwhile.
        self.viewer.xdotool("mousedown", 1)
        self.expect("ButtonPress 1 at 600,400")
        self.viewer.xdotool("keydown", key)
        self.expect(f"KeyPress {key}")

    def expect_release(self, key):
        """The host lets go while the user still holds both."""
        self.assertCountEqual(self.next_events(2), [f"KeyRelease {key}", "ButtonRelease 1 at 600,400"])
        self.viewer.xdotool("mouseup", 1, "keyup", key)

    def test_the_picture_takes_every_key_zooms_by_mouse_and_leaves_nothing_held(self):
        self.point_at(400, 300)
        self.viewer.press("Tab")
        self.viewer.xdotool("keydown", "Control_L", "key", "q", "keyup", "Control_L", "click", 5)
        self.expect("KeyPress Tab", "KeyRelease Tab")
        self.expect("KeyPress Control_L", "KeyPress q", "KeyRelease q", "KeyRelease Control_L")
        self.expect("ButtonPress 5 at 400,300", "ButtonRelease 5 at 400,300")

        # One notch enlarges by a quarter about the pointer, and the host sees only the two keys.
        self.viewer.xdotool("keydown", "Control_L", "keydown", "Shift_L", "click", 4, "keyup", 50, "keyup", 37)
        self.expect("KeyPress Control_L", "KeyPress Shift_L", "KeyRelease Shift_L", "KeyRelease Control_L")
        self.point_at(650, 425)

        self.hold("Shift_L")
        self.viewer.activate("Cavuno")
        self.expect_release("Shift_L")

        self.viewer.activate("studio")
        self.hold("Alt_L")
        self.viewer.press("F4")
        self.viewer.wait_until_gone("Remote display")
        self.expect_release("Alt_L")

    def test_a_click_at_one_to_one_lands_on_the_very_pixel(self):
        # Points whose fraction of the screen comes back a little short through the float on the wire.
        for x, y in ((152, 151), (1047, 649), (641, 387)):
            self.point_at(x, y)
            self.viewer.xdotool("click", 1)
            self.expect(f"ButtonPress 1 at {x},{y}", f"ButtonRelease 1 at {x},{y}")

    def test_the_keypad_types_what_it_types_at_the_viewer_whatever_either_num_lock(self):
        self.point_at(400, 300)
        for lock, typed in (("on", "KP_1"), ("off", "End")):
            self.viewer.xdotool("key", "Num_Lock")
            self.expect("KeyPress Num_Lock", "KeyRelease Num_Lock")
            self.viewer.xdotool("key", "KP_End")  # The key that types 1 with Num Lock.
            self.expect(f"KeyPress {typed}", f"KeyRelease {typed}")

    def quit_while_holding(self, number):
        self.point_at(600, 400)
        self.hold("Shift_L")
        self.both.host.cavuno.stop(number)
        self.expect_release("Shift_L")
        self.assertIn(": disconnected", self.both.host.host_log)

    def test_a_host_that_is_told_to_terminate_lets_go_first(self):
        self.quit_while_holding(signal.SIGTERM)

    def test_a_host_that_is_interrupted_lets_go_first(self):
        self.quit_while_holding(signal.SIGINT)


if __name__ == "__main__":
    main()
