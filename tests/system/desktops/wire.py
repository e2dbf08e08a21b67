from .computer import PROGRAMS
from .internet import Box


class Wire(Box):
    """A long cable: a box between two computers that adds that many milliseconds to every round trip, half of them
    each way, as the kernel here cannot. Each computer's end is its eth0."""

    def __init__(self, round_trip_milliseconds):
        super().__init__("wire")
        self.one_way = round_trip_milliseconds / 2

    def plug(self, first, second):
        for end, computer in (("first", first), ("second", second)):
            self.run("ip", "link", "add", end, "type", "veth", "peer", "name", "eth0", "netns", computer.pid)
            # The box only passes frames on: it has no address, and says nothing of its own.
            self.run("sysctl", f"net.ipv6.conf.{end}.disable_ipv6=1")
            self.run("ip", "link", "set", end, "up")
        self.start(PROGRAMS / "DelayLine", "first", "second", self.one_way).wait_for_output("ready")
