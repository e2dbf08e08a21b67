"""The host's sound on the servers that desktops run, as their users hear it."""

import signal
import time

from desktops import Computer, Services, wait_for
from system_test import SystemTest, main


class Sound(SystemTest):
    def _with_a_headset_and_a_tone(self, server):
        """A host with a second device, and an application that plays 440 Hz on the default one; and a viewer."""
        services = Services(sound=server)
        both = self.two_computers(Computer("studio", services=services), Computer("laptop", (1600, 1000), services))
        both.host.run("pactl", "load-module", "module-null-sink", "sink_name=headset", "sink_properties=monitor.channel-volumes=true")
        both.host.play_tone(440)
        return both

    def test_every_application_is_heard_at_the_viewer_and_put_back_after_a_crash_on_PulseAudio(self):
        self._every_application_is_heard_at_the_viewer_and_put_back_after_a_crash("pulseaudio")

    def test_every_application_is_heard_at_the_viewer_and_put_back_after_a_crash_on_PipeWire(self):
        self._every_application_is_heard_at_the_viewer_and_put_back_after_a_crash("pipewire")

    def _every_application_is_heard_at_the_viewer_and_put_back_after_a_crash(self, server):
        both = self._with_a_headset_and_a_tone(server)
        host, viewer = both.host, both.viewer
        # An application that the user once moved to the headset, where the server keeps it.
        host.play_tone(660, sink="headset")

        both.pair_by_code()
        wait_for(lambda: viewer.hears(440) and viewer.hears(660), "both applications at the viewer")
        self.assertFalse(host.hears(440))
        self.assertTrue(host.hears(660, "headset"))

        host.cavuno.stop(signal.SIGKILL)
        # A few seconds on, the viewer would give up the silent connection and reconnect to the new host, which would
        # divert the sound again: on a busy computer, before the checks below are done.
        viewer.cavuno.stop()
        host.launch()
        wait_for(lambda: host.hears(440), "the speakers to play again after the crash")
        self.assertEqual(host.sink_of("tone 660"), "headset")
        self.assertTrue(host.hears(660, "headset"))
        self.assertNotIn("cavuno", host.run("pactl", "list", "short", "sinks"))

    def test_an_application_moved_off_the_capture_and_back_is_heard_once_on_PulseAudio(self):
        self._an_application_moved_off_the_capture_and_back_is_heard_once("pulseaudio")

    def test_an_application_moved_off_the_capture_and_back_is_heard_once_on_PipeWire(self):
        self._an_application_moved_off_the_capture_and_back_is_heard_once("pipewire")

    def _an_application_moved_off_the_capture_and_back_is_heard_once(self, server):
        both = self._with_a_headset_and_a_tone(server)
        host, viewer = both.host, both.viewer
        both.pair_by_code()
        wait_for(lambda: viewer.hears(440), "the application at the viewer")
        once = viewer.level(440)

        # Where it then stays is heard a moment later, at the same level: neither lost nor recorded twice.
        for sink in ["speakers", "cavuno_capture", "headset", "cavuno_capture"] * 2:
            host.move("tone 440", sink)
            time.sleep(2)
            level = viewer.level(440)
            self.assertAlmostEqual(level / once, 1, delta=0.3, msg=f"on {sink}: {level:.0f}, once {once:.0f}")

    def test_an_application_moved_off_the_capture_and_straight_back_is_heard_once_on_PulseAudio(self):
        self._an_application_moved_off_the_capture_and_straight_back_is_heard_once("pulseaudio")

    def test_an_application_moved_off_the_capture_and_straight_back_is_heard_once_on_PipeWire(self):
        self._an_application_moved_off_the_capture_and_straight_back_is_heard_once("pipewire")

    def _an_application_moved_off_the_capture_and_straight_back_is_heard_once(self, server):
        both = self._with_a_headset_and_a_tone(server)
        host, viewer = both.host, both.viewer
        both.pair_by_code()
        wait_for(lambda: viewer.hears(440), "the application at the viewer")
        once = viewer.level(440)

        # Back within 50 ms, sooner than the capture looks at the streams; it may have set up a recording of the
        # stream while it was away, and PipeWire tells of no move back onto a sink that plays.
        for away in ["speakers", "headset"]:
            levels = []
            for round in range(10):
                host.move_away_and_back("tone 440", away, "cavuno_capture", 0.005 * round)
                time.sleep(2)
                # WirePlumber may carry out the first move after the second: wherever the tone stays, it is heard once.
                sink, level = host.sink_of("tone 440"), viewer.level(440)
                levels.append(f"{level:.0f}" + ("" if sink == "cavuno_capture" else f" (on {sink})"))
                self.assertEqual(host.recordings(), 1 if sink == "cavuno_capture" else 2, f"round {round} via {away}: {levels}")
                self.assertAlmostEqual(level / once, 1, delta=0.3, msg=f"round {round} via {away}: {levels}")
            print(f"once {once:.0f}; away to {away} and back: {', '.join(levels)}")


if __name__ == "__main__":
    main()
