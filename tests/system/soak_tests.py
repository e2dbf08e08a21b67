"""The short form of scripts/soak: one round of every fault; and what the soak stands on."""

import fcntl
import os
import pathlib
import sys
import tempfile
import unittest

from desktops.process import Process
from desktops.waiting import wait_for
from soak import soak
from system_test import SystemTest, main


class Soak(SystemTest):
    def test_a_round_of_faults_gives_everything_back(self):
        self.assertEqual(soak(minutes=0), [])


class Stopping(unittest.TestCase):
    def test_what_a_stopped_program_started_holds_no_lock_once_it_is_stopped(self):
        # As a sound server's processes hold theirs, which the next server must take at once.
        holder = "import fcntl, sys, time; lock = open(sys.argv[1]); fcntl.flock(lock, fcntl.LOCK_SH); "
        holder += "print('held', flush=True); time.sleep(99)"
        with tempfile.TemporaryDirectory() as folder:
            lock = pathlib.Path(folder, "lock")
            lock.touch()
            for _ in range(5):
                holders = Process(
                    ["sh", "-c", f'for i in 1 2 3; do "{sys.executable}" -c "{holder}" "{lock}" & done; wait'],
                    os.environ, "holders",
                )
                wait_for(lambda: holders.output.count("held") == 3, "three holders of the lock")
                holders.close()
                with lock.open() as file:
                    fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)


if __name__ == "__main__":
    main()
