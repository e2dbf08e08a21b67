"""The machinery of the test computers."""

import pathlib
import subprocess
import sys
import unittest

from system_test import main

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


if __name__ == "__main__":
    main()
