"""The machinery of the test computers."""

import os
import pathlib
import signal
import subprocess
import sys
import threading
import time
import unittest

from system_test import SystemTest, main

# Runs as the first process of a namespace of process ids of its own, where the next id can be chosen.
BYSTANDER = """
import os
from desktops.process import Process
from desktops.waiting import wait_for

environment = {"PATH": os.environ["PATH"]}
done = Process(["true"], environment, "true")
done.wait()
with open("/proc/sys/kernel/ns_last_pid", "w") as file:
    file.write(str(done.pid - 1))
bystander = Process(["sleep", "30"], environment, "sleep")
done.close()
try:
    wait_for(lambda: not bystander.is_running, "the bystander to end", timeout=2)
    print("ended")
except TimeoutError:
    print("spared")
bystander.close()
"""


class Processes(unittest.TestCase):
    # Where ids run to 32,768 an id that was let go of is soon another process's, and ending "its" group then ends that
    # process's, such as another test's X server. Here the freed id is given out at once.
    def test_one_that_ended_long_before_it_is_stopped_leaves_the_group_that_now_has_its_id_alone(self):
        done = subprocess.run(
            ["unshare", "--pid", "--fork", sys.executable, "-B", "-c", BYSTANDER],
            cwd=pathlib.Path(__file__).parent,
            capture_output=True,
            text=True,
            timeout=60,
        )
        self.assertEqual(done.stdout.strip(), "spared", done.stderr)


class Screens(SystemTest):
    # A program that lays out a thousand rows on a loaded computer answers nothing for a second or more, which is longer
    # than the accessibility library waits by default; what it did not hear back was read as no windows at all.
    def test_a_program_that_answers_late_is_read_as_it_shows(self):
        computer = self.computer("studio")
        computer.launch()
        computer.open_panel()
        shown = lambda: sorted((e.window, e.role, e.name) for e in computer.screen.elements())
        before = shown()
        self.assertIn(("Cavuno", "frame", "Cavuno"), before)
        # By default the library waits as long as it takes for a program that started less than 15 s ago.
        time.sleep(16)
        os.kill(computer.cavuno.pid, signal.SIGSTOP)
        resumed = threading.Timer(3, os.kill, (computer.cavuno.pid, signal.SIGCONT))
        self.addCleanup(os.kill, computer.cavuno.pid, signal.SIGCONT)
        self.addCleanup(resumed.cancel)
        resumed.start()
        self.assertEqual(shown(), before)


if __name__ == "__main__":
    main()
