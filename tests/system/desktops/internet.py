from .computer import PROGRAMS, Computer

RELAY_ADDRESS = "198.51.100.1"

# As a home router does: it hides the computers behind it, and drops what nobody asked for.
ROUTER_RULES = """table ip router {{
    chain translate {{ type nat hook postrouting priority 100; oifname wan masquerade {mapping}; }}
    chain protect {{ type filter hook input priority 0; iifname wan ct state new drop; }}
}}"""


class Box(Computer):
    """A computer without a desktop: a router or a server."""

    def _start_desktop(self):
        pass


def give_address(computer, interface, address):
    computer.run("ip", "address", "add", f"{address}/24", "dev", interface)
    computer.run("ip", "link", "set", interface, "up")


class Internet(Box):
    """A pretend public network with a relay on it, which speaks TLS under a certificate made for the occasion."""

    def __init__(self):
        super().__init__("internet")
        self._homes = 0

    def __enter__(self):
        super().__enter__()
        self.run("ip", "link", "add", "backbone", "type", "bridge")
        give_address(self, "backbone", RELAY_ADDRESS)
        request = "openssl req -x509 -newkey ed25519 -nodes -keyout key.pem -out certificate.pem -subj /CN=relay"
        self.run(*request.split(), "-addext", f"subjectAltName=IP:{RELAY_ADDRESS}")
        files = ["--certificate", "certificate.pem", "--key", "key.pem"]
        self.start(PROGRAMS / "cavuno-relay", "--listen", f"{RELAY_ADDRESS}:443", *files)
        return self

    def add_home(self, computer, defeats_punching=False):
        """Puts the computer behind a router of its own, and has it use and trust the relay."""
        self._homes += 1
        home, port = f"192.168.{self._homes}", f"port{self._homes}"
        router = self.enter_context(Box(f"router{self._homes}"))
        self.run("ip", "link", "add", port, "type", "veth", "peer", "name", "wan", "netns", router.pid)
        self.run("ip", "link", "set", port, "master", "backbone", "up")
        give_address(router, "wan", f"198.51.100.{self._homes + 1}")
        router.run("ip", "link", "add", "lan", "type", "veth", "peer", "name", "eth0", "netns", computer.pid)
        give_address(router, "lan", f"{home}.1")
        router.run("sysctl", "net.ipv4.ip_forward=1")
        router.run("nft", ROUTER_RULES.format(mapping="fully-random" if defeats_punching else ""))

        give_address(computer, "eth0", f"{home}.2")
        computer.run("ip", "route", "add", "default", "via", f"{home}.1")
        computer.configure(GlissarkRelayURLs=f"https://{RELAY_ADDRESS}")
        computer.environment["SSL_CERT_FILE"] = str(self.home / "certificate.pem")
