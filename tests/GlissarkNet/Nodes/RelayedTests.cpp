#include "NodeFixture.h"
#include "Quon/EndpointTicket.h"
#include "support/Quon/TestRelay.h"

namespace GlissarkNet {
namespace {

using Relayed = NodeFixture;
using Texts = std::vector<std::string>;

TEST_F(Relayed, ANodeReportsItsRelayAndAdmitsThroughItAPeerThatIsNeverLocal) {
    const Testing::TestRelay relay(computer, "127.0.0.1", {"--plain"});
    const Base::Hold noDirectPath = computer.drop("meta l4proto udp");
    interfaces.addLAN({127, 0, 0, 1});
    const auto network = GlissarkNetwork::ownRelays({relay.url()});
    const auto home = bindNode(network);
    const auto away = bindNode(network);
    const auto relays = home->homeRelays();
    const auto arrivals = home->connections();
    EXPECT_EQ(await(relays.next()), Texts{relay.url()});
    const std::string ticket = await(home->ticket());
    EXPECT_EQ(Quon::EndpointTicket::fromText(ticket).address().relayUrl, relay.url());

    const Channel dialled = await(away->connect(ticket, {}, false, {}));
    await(dialled->send(WimbraKit::Messages::Ping{}));
    const Channel taken = await(arrivals.next()).value();
    EXPECT_EQ(taken->path(), PathKind::relay);
    EXPECT_EQ(taken->scope(), WimbraKit::NetworkScope::remote);
    EXPECT_EQ(home->gate().slots()["peer relay " + away->nodeID()], 1);
    taken->authenticate();
    EXPECT_TRUE(home->gate().slots().empty());
}

} // namespace
} // namespace GlissarkNet
