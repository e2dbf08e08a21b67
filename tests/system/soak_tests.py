"""The short form of scripts/soak: one round of every fault."""

from soak import soak
from system_test import SystemTest, main


class Soak(SystemTest):
    def test_a_round_of_faults_gives_everything_back(self):
        self.assertEqual(soak(minutes=0), [])


if __name__ == "__main__":
    main()
