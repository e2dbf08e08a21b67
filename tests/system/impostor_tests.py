"""A third computer on the host's network that announces the host's pin at its own address, where a node of its own
answers: it must not get into the viewer's ticket, nor keep the viewer from the host."""

import base64
import ipaddress
import json
import re
import time

from desktops import Services, TwoComputers, wait_for
from desktops.keyring import read_keyring
from desktops.switch import Switch
from system_test import SystemTest, main

DIALS = 10

# Speaks to the computer's Avahi on its system bus. A lookup is asked again for up to half a minute.
_AVAHI = """
import sys, time
from gi.repository import Gio, GLib
bus = Gio.bus_get_sync(Gio.BusType.SYSTEM)
def call(path, interface, method, arguments, reply):
    return bus.call_sync("org.freedesktop.Avahi", path, "org.freedesktop.Avahi." + interface, method, arguments,
                         GLib.VariantType(reply), Gio.DBusCallFlags.NONE, -1)
def resolve(name):
    query = GLib.Variant("(iisssiu)", (-1, 0, name, "_glissark._udp", "local", 0, 0))
    for attempt in range(30):
        try:
            return call("/", "Server", "ResolveService", query, "(iissssisqaayu)")
        except GLib.Error:
            time.sleep(1)
    sys.exit(f"{name} was not found")
"""

# Announces, for as long as it runs, a service under another name with a copy of a host's TXT record and the port of
# the computer's own Cavuno, through the computer's Avahi.
ANNOUNCE = _AVAHI + """
copied, own, name = sys.argv[1:]
txt, port = resolve(copied)[9], resolve(own)[8]
group = call("/", "Server", "EntryGroupNew", None, "(o)")[0]
service = GLib.Variant("(iiussssqaay)", (-1, 0, 0, name, "_glissark._udp", "", "", port, txt))
call(group, "EntryGroup", "AddService", service, "()")
call(group, "EntryGroup", "Commit", None, "()")
print(f"announced at {port}", flush=True)
GLib.MainLoop().run()
"""

# Where the computer's network finds a service.
RESOLVE = _AVAHI + """
found = resolve(sys.argv[1])
print(f"{found[7]}:{found[8]}")
"""


def ticket_addresses(ticket):
    """The direct addresses in a ticket: after its prefix, a version, the node's key, the relay URL and then these,
    each a family, an IP, a port and, for a link-local IPv6 address, a zone."""
    text = ticket.removeprefix("quon")
    data = base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))
    at = 1 + 32
    at += 1 + data[at]
    count, at = data[at], at + 1
    addresses = []
    for _ in range(count):
        size = 4 if data[at] == 4 else 16
        ip = ipaddress.ip_address(data[at + 1 : at + 1 + size])
        port = int.from_bytes(data[at + 1 + size : at + 3 + size], "big")
        at += 3 + size + (4 if ip.version == 6 and ip.is_link_local else 0)
        addresses.append(f"{ip}:{port}" if ip.version == 4 else f"[{ip}]:{port}")
    return addresses


def stored_ticket(viewer):
    hosts = json.loads(base64.b64decode(read_keyring(viewer)["llc.hollbet.wimbra.client pairedHosts"]))
    return ticket_addresses(hosts[0]["ticket"])


class Impostor(SystemTest):
    def test_a_computer_that_announces_the_hosts_pin_at_its_own_address_neither_enters_the_ticket_nor_keeps_the_host_out(self):
        switch = self.enterContext(Switch())
        host = self.computer("studio")
        viewer = self.computer("laptop", (1600, 1000), services=Services(sound=False))
        attic = self.computer("attic", services=Services(sound=False))
        for computer in (host, viewer, attic):
            switch.plug(computer)
            computer.launch()
        both = TwoComputers(host, viewer)
        both.pair_by_code()
        viewer.screen.close(host.name)
        paired = stored_ticket(viewer)
        print(f"The ticket after pairing: {' '.join(paired)}")

        # Its own Cavuno answers there, with a key of its own; its name sorts before the host's.
        attic.cavuno.wait_for_output("Advertising")
        copy = f"aaa-{host.name}"
        announcement = attic.start("/usr/bin/python3", "-c", ANNOUNCE, host.name, attic.name, copy)
        port = int(announcement.wait_for_output("announced at").output.split("announced at ")[1].split()[0])
        impostor = f"{attic.address}:{port}"
        found = lambda: viewer.run("/usr/bin/python3", "-c", RESOLVE, copy, check=False)
        wait_for(lambda: found() == impostor, lambda: f"the viewer's network to find {copy} at {impostor}, not {found()}")
        # The viewer's browse hears of it from the same daemon, and looks up its TXT record.
        time.sleep(2)
        # Counts what the viewer sends there, which shows that each dial knocked at it.
        rule = f"ip saddr {viewer.address} udp dport {port} counter"
        attic.run("nft", f"table inet knocks {{\n chain in {{ type filter hook input priority 0; {rule}; }}\n}}")
        knocks = lambda: int(re.search(r"counter packets (\d+)", attic.run("nft", "list", "table", "inet", "knocks"))[1])
        both.show_computers()

        outcomes = []
        for number in range(1, DIALS + 1):
            before = knocks()
            outcome = self.dial(both)
            outcomes.append((outcome, knocks() > before))
            print(f"Dial {number}: {outcome}, {knocks() - before} packets to {impostor}; the ticket then: "
                  f"{' '.join(stored_ticket(viewer))}")
        after = stored_ticket(viewer)
        print(f"The ticket after {DIALS} dials: {' '.join(after)}")
        self.assertEqual(outcomes, [("picture", True)] * DIALS, "every dial knocked at the other computer too")
        self.assertFalse([address for address in after if address.startswith(f"{attic.address}:")])

    def dial(self, both):
        """Clicks Connect on the host's tile, and gives what its window came to show: the picture or the failure."""
        host, viewer = both.host, both.viewer
        viewer.screen.activate("Cavuno")
        left, top, width, height = viewer.screen.find(f"{host.name}, local, *", role="push button").box
        viewer.screen.click_at(left + width // 3, top + height - 36)
        shown = lambda: [e.name for e in viewer.screen.matching("?*", window=host.name) if e.role != "frame"]

        def outcome():
            seen = shown()
            if seen == ["Remote display"]:
                return "picture"
            texts = [name for name in seen if name not in ("Remote display", "Try Again", "Close")]
            return "Try Again" in seen and " / ".join(texts)

        result = wait_for(outcome, lambda: f"the picture or a failure, among {shown()}")
        viewer.screen.close(host.name)
        viewer.screen.wait_until_gone("*", window=host.name)
        if result == "picture":
            host.open_panel()
            host.screen.find("Ready to connect")
        return result


if __name__ == "__main__":
    main()
