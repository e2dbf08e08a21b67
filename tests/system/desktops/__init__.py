"""Private computers that run the real Cavuno: for the system tests, the demo and the benchmark.

Each has its own network, screen, home folder, buses, keyring and sound server, and never touches the user's.
"""

from .computer import Computer, Services, become_root, connect, unwind_on_signals
from .steps import TwoComputers
from .waiting import wait_for
from .wire import Wire

__all__ = ["Computer", "Services", "TwoComputers", "Wire", "become_root", "connect", "wait_for"]
