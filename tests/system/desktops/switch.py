from .internet import Box, give_address


class Switch(Box):
    """A local network of as many computers as are plugged into it: a box that passes frames between their cables."""

    def __init__(self):
        super().__init__("switch")
        self._ports = 0

    def __enter__(self):
        super().__enter__()
        self.run("ip", "link", "add", "lan", "type", "bridge")
        self.run("ip", "link", "set", "lan", "up")
        return self

    def plug(self, computer):
        """Gives the computer an eth0 on this network, and an address of its own."""
        self._ports += 1
        port = f"port{self._ports}"
        self.run("ip", "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", computer.pid)
        self.run("ip", "link", "set", port, "master", "lan", "up")
        computer.address = f"192.168.77.{self._ports}"
        give_address(computer, "eth0", computer.address)
