/*
 * Checks the value types without any network: keys and node ids, socket addresses, relay URLs,
 * tickets and the datagram window. Texts are parsed and written back, equal spellings are
 * compared, and malformed ones must be refused, by an exception from fromText or an empty result
 * from parse. The window tests hand in their own points in time, so their results don't depend on
 * how fast they run.
 */
#include "Quon/EndpointTicket.h"
#include "Quon/Error.h"
#include "Quon/Quic/DatagramWindow.h"
#include "Quon/RelayUrl.h"
#include "Quon/SecretKey.h"

#include <gtest/gtest.h>

namespace Quon {
namespace {

// The first test vector of RFC 8032.
const std::string knownNodeId = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// The secret half of the pair whose public half is knownNodeId; the ticket test builds its address
// from it too.
SecretKey knownKey() {
    return SecretKey::fromBytes(*Base::fromHex("9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f"));
}

TEST(Keys, AStoredSecretGivesTheSameIdentityAndOnlyItsSignaturesHold) {
    EXPECT_EQ(knownKey().nodeId().text(), knownNodeId);
    EXPECT_THROW(SecretKey::fromBytes(Base::Bytes(16)), Error);

    const Signature signature = knownKey().sign(Base::asBytes("hello"));
    EXPECT_TRUE(knownKey().nodeId().hasSigned(Base::asBytes("hello"), signature));
    EXPECT_FALSE(knownKey().nodeId().hasSigned(Base::asBytes("hellO"), signature));
    EXPECT_FALSE(SecretKey::generate().nodeId().hasSigned(Base::asBytes("hello"), signature));
}

TEST(Keys, OnlyPointsOfTheCurveAreNodeIds) {
    for (int round = 0; round < 64; ++round) {
        const NodeId id = SecretKey::generate().nodeId();
        EXPECT_EQ(NodeId::fromText(id.text()), id);
    }
    // The bytes are read as a little-endian number: "02" and zeros is 2, which belongs to no
    // point, and 31 bytes ff followed by 7f is 2^255 - 1, beyond the field's prime 2^255 - 19. The
    // other two texts fail earlier, one for being two digits short and one for its "g".
    const std::string offTheCurve = "02" + std::string(62, '0');
    const std::string aboveThePrime = std::string(62, 'f') + "7f";
    for (const std::string& text : {offTheCurve, aboveThePrime, knownNodeId.substr(2), "g" + knownNodeId.substr(1)}) {
        EXPECT_THROW(NodeId::fromText(text), Error) << text;
    }
}

TEST(SocketAddresses, AreWrittenInOneForm) {
    // An IPv4 address mapped into IPv6 is written as plain IPv4, and a scope given by interface
    // name becomes its index, which is 1 for the loopback interface on Linux.
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.1:7", "192.0.2.1:7"},
        {"[2001:DB8:0::1]:65535", "[2001:db8::1]:65535"},
        {"[::ffff:192.0.2.1]:7", "192.0.2.1:7"},
        {"[fe80::1%lo]:7", "[fe80::1%1]:7"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SocketAddress::fromText(text).text(), expected);
    }
    for (const char* text : {"", "192.0.2.1", "192.0.2.1:", "192.0.2.1:65536", "::1:7", "[]:7", "host:7", "[::1%]:7"}) {
        EXPECT_FALSE(SocketAddress::parse(text)) << text;
    }
}

TEST(RelayUrls, SpellingsOfOneRelayAreEqualAndOtherTextsAreRejected) {
    // Equal because the host's case doesn't count, 443 is the default port of https, and a missing
    // path means "/".
    EXPECT_EQ(RelayUrl::fromText("https://Relay.example"), RelayUrl::fromText("https://relay.example:443/"));
    // Both lead to port 80 of the same host, so the scheme alone keeps them apart.
    EXPECT_NE(RelayUrl::fromText("https://relay.example:80"), RelayUrl::fromText("http://relay.example"));
    EXPECT_EQ(RelayUrl::fromText("http://[2001:db8::1]/a").authority(), "[2001:db8::1]:80");
    for (const char* text : {"relay.example", "ftp://relay.example", "https://", "https://a:0", "https://a:b",
                             "https://user@a", "https://a/\r\nHost: b", "https://[::1"}) {
        EXPECT_FALSE(RelayUrl::parse(text)) << text;
    }
}

TEST(Tickets, AStoredTicketStaysReadableAndNoPartOfItIsATicket) {
    const EndpointAddress address{knownKey().nodeId(),
                                  "https://relay.example/",
                                  {SocketAddress::fromText("192.0.2.1:7"), SocketAddress::fromText("[fe80::1%3]:8")}};
    // A fixed text pins the format: a change made alike to writing and reading would survive a
    // round trip, but not this comparison.
    const std::string stored = "quonAddamAGCsQq31Uv-08lkBzoO4XLz2qYjJa8CGmj3B1EaFmh0dHBzOi8vcmVs"
                               "YXkuZXhhbXBsZS8CBMAAAgEABwb-gAAAAAAAAAAAAAAAAAABAAgAAAAD";
    EXPECT_EQ(EndpointTicket(address).text(), stored);
    EXPECT_EQ(EndpointTicket::fromText(stored).address(), address);

    const EndpointAddress bare{address.nodeId};
    EXPECT_EQ(EndpointTicket::fromText(EndpointTicket(bare).text()).address(), bare);

    for (std::size_t length = 0; length < stored.size(); ++length) {
        EXPECT_THROW(EndpointTicket::fromText(stored.substr(0, length)), Error) << length;
    }
    EXPECT_THROW(EndpointTicket::fromText(stored + "AAAA"), Error);
}

TEST(DatagramWindows, AllowWhatLandedWithinTheLeastRoundTripAndAQueueAndHalfTheWindowUnlessSomethingWasLost) {
    DatagramWindow window;
    const Time start(1h);
    EXPECT_EQ(window.allowance(20'000, start), SIZE_MAX) << "nothing to go by";
    window.measured(15ms, start);
    window.measured(10ms, start + 1ms);
    window.landed(30'000, start);
    window.landed(40'000, start + 25ms);
    // The least round trip of 10 ms and 20 ms for a queue make a span of 30 ms, its edge included.
    // At 30 ms both landings count, 30,000 + 40,000; at 31 ms the first has dropped out. Half the
    // window is a lower bound, so a window of 200,000 gives 100,000. At 56 ms nothing is left in
    // the span, and there is no limit.
    EXPECT_EQ(window.allowance(20'000, start + 30ms), 70'000U);
    EXPECT_EQ(window.allowance(20'000, start + 31ms), 40'000U);
    EXPECT_EQ(window.allowance(200'000, start + 31ms), 100'000U);
    EXPECT_EQ(window.allowance(20'000, start + 56ms), SIZE_MAX);

    // Half the window comes back a while after datagrams stopped waiting.
    constexpr Base::Duration memory = DatagramWindow::lossMemory;
    // Landing 1,000 bytes at the moment of asking keeps the span from being empty, so the answer
    // is 1,000 without the half window and 100,000 with it.
    const auto allowanceAt = [&](Time now) {
        window.landed(1'000, now);
        return window.allowance(200'000, now);
    };
    window.lost(start + 1s);
    EXPECT_EQ(allowanceAt(start + 1s), 1'000U);
    // Datagrams that waited renew the memory of the loss: it now ends at memory / 2 + memory,
    // which is the 3 / 2 below, instead of at memory.
    window.held(start + 1s + memory / 2);
    EXPECT_EQ(allowanceAt(start + 1s + memory), 1'000U);
    EXPECT_EQ(allowanceAt(start + 1s + memory * 3 / 2), 100'000U);

    window.forget();
    EXPECT_EQ(window.allowance(20'000, start + 1s + memory * 3 / 2), SIZE_MAX);
}

TEST(DatagramWindows, TakeTheLeastRoundTripOfTheLastSecondsOnly) {
    DatagramWindow window;
    Time now(1h);
    window.measured(1ms, now);
    now += DatagramWindow::roundTripMemory;
    window.measured(100ms, now);
    // The 1 ms is exactly roundTripMemory old and still counts, so the span is 1 + 20 ms and a
    // landing 50 ms ago lies outside it. One roundTripMemory later the least is 100 ms, and the
    // same distance of 50 ms lies inside.
    window.landed(1'000, now - 50ms);
    EXPECT_EQ(window.allowance(0, now), SIZE_MAX) << "landed longer ago than 1 ms and the queue's allowance";
    now += DatagramWindow::roundTripMemory;
    window.measured(100ms, now);
    window.landed(1'000, now - 50ms);
    EXPECT_EQ(window.allowance(0, now), 1'000U) << "the 1 ms is forgotten";
}

} // namespace
} // namespace Quon
