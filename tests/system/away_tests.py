"""Two computers in different homes."""

from desktops import TwoComputers, wait_for
from desktops.internet import Internet
from system_test import SystemTest, main


class Away(SystemTest):
    def pair_across_the_internet(self, defeats_punching):
        internet = self.enterContext(Internet())
        both = TwoComputers(self.computer("studio"), self.computer("laptop", (1600, 1000)))
        for computer in (both.host, both.viewer):
            internet.add_home(computer, defeats_punching)
            computer.launch()
        wait_for(lambda: "pairing ticket online" in both.host.host_log, "the host to reach the relay")
        both.pair_by_link()
        return both

    def wait_for_route(self, both, route):
        wait_for(lambda: f"Mbps, {route}," in both.viewer.cavuno.output, f"a {route} route")

    def test_behind_ordinary_routers_a_link_pairs_and_the_session_goes_direct(self):
        both = self.pair_across_the_internet(defeats_punching=False)
        both.type_into_terminal(both.open_terminal_on_host(), "From afar")
        self.wait_for_route(both, "direct")

    def test_behind_strict_routers_the_relay_carries_the_session_also_after_a_restart(self):
        both = self.pair_across_the_internet(defeats_punching=True)
        both.viewer.screen.close(both.host.name)
        both.host.restart()
        both.connect(status="re*")
        both.type_into_terminal(both.open_terminal_on_host(), "From afar")
        self.wait_for_route(both, "relay")


if __name__ == "__main__":
    main()
