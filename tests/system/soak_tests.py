"""The short form of scripts/soak: one round of every fault; and what the soak stands on."""

import fcntl
import os
import pathlib
import sys
import tempfile
import unittest

from desktops.process import Process
from desktops.waiting import wait_for
from soak import leaks, soak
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


# Memory in kB after each round of soaks, of about 14 s each, from programs that held about 100 MB.
ROUND = 14
ALLOWANCE = 100_000 / 4
# The viewer's resident memory in its first 29 rounds, which settled in steps of pages and then stayed.
SETTLING = [
    108388, 108416, 108460, 108484, 108520, 108552, 108560, 108560, 108560, 108744, 108744, 108960, 108960, 108960,
    109088, 109096, 109096, 109096, 109096, 109096, 109100, 109100, 109104, 109104, 109104, 109104, 109104, 109104,
    109104,
]
# Its next rounds, in which the allocator took 7 MB more once.
STEP = SETTLING[-15:] + [
    116068, 116068, 116068, 116068, 116072, 116084, 116084, 116084, 116084, 116084, 116088, 116088, 116296, 116372,
] + [116372] * 15
# 48 kB in steps of a page over 42 rounds, as a full soak once found and called a leak.
PAGES = [116372 + 4 * (12 * round // 41) for round in range(42)]
# The host's resident memory, which a capture given back at each change of the display mode tosses about by megabytes.
TOSSED = [
    96012, 96208, 103372, 100260, 102412, 100232, 100532, 98044, 100388, 99448, 106408, 96184, 97908, 104236, 99604,
    100232, 103788, 94452, 96008, 96768, 95436, 99336, 93984, 100780, 98496, 102404, 100176, 105868, 97588, 98168,
    95032, 93936, 99884, 104060, 100240, 100288, 100264, 104444, 98264, 98244, 101860, 102680, 98480,
]
# What the viewer's allocator had handed out, with a frame on its way at times.
HANDED_OUT = [
    37516, 36004, 36012, 36017, 36013, 37521, 36011, 36011, 36022, 37524, 36020, 36019, 36024, 36021, 36024, 37529,
    36017, 36034, 36034, 36034, 37539, 36037, 37542, 36023, 37534, 37540, 36037, 36035, 36034, 37537, 36034, 36035,
    37540, 36036, 37543, 36037, 36040, 37542, 37534, 37539, 37546, 36040, 36045, 36045, 37553,
]
# And in another soak, in which the viewer leaked 50 kB every 12 s.
LEAKING = [
    37325, 37372, 37423, 37476, 37588, 39150, 37697, 37738, 37793, 37846, 37897, 37948, 38001, 38051, 38102, 38146,
    39759, 39809, 38362, 39918, 38464, 38517, 38560,
]


class Growth(unittest.TestCase):
    def test_memory_that_settles_is_no_leak_and_memory_that_leaks_50_kB_a_round_is(self):
        leaking = lambda samples, kB: [value + kB * round for round, value in enumerate(samples)]
        cases = {
            "settling in steps of pages": (SETTLING, False),
            "a step of 7 MB once": (STEP, False),
            "a page every three or four rounds": (PAGES, False),
            "tossed about by megabytes": (TOSSED, False),
            "handed out, with a frame on its way at times": (HANDED_OUT, False),
            "50 kB a round more than the settling": (leaking(SETTLING, 50), True),
            "8 kB a round more than the settling, 48 MB over a day": (leaking(SETTLING, 8), True),
            "handed out while the viewer leaked": (LEAKING, True),
        }
        for name, (samples, leak) in cases.items():
            with self.subTest(name):
                self.assertEqual(leaks(samples, ROUND, ALLOWANCE), leak)


if __name__ == "__main__":
    main()
