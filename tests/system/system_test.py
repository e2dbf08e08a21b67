import unittest

from desktops import Computer, TwoComputers, become_root


class SystemTest(unittest.TestCase):
    def computer(self, *arguments, **options):
        return self._reporting(self.enterContext(Computer(*arguments, **options)))

    def two_computers(self, *computers):
        both = self.enterContext(TwoComputers(*computers))
        self._reporting(both.host)
        self._reporting(both.viewer)
        return both

    def _reporting(self, computer):
        """Prints the application's log at the end. CTest shows it only if the test has failed."""
        self.addCleanup(lambda: computer.cavuno and print(f"--- {computer.name}\n{computer.cavuno.output}"))
        return computer


def main():
    become_root()
    unittest.main()
