#include "GlissarkNet/LANHint.h"
#include "Quon/EndpointTicket.h"
#include "ViewerTest.h"
#include "support/Await.h"

namespace Cavuno {
namespace {

/// The direct addresses that a ticket holds, in order.
std::vector<std::string> addressesIn(const std::string& ticket) {
    const Quon::EndpointTicket read = Quon::EndpointTicket::fromText(ticket);
    std::vector<std::string> texts;
    for (const Quon::SocketAddress& address : read.address().directAddresses) {
        texts.push_back(address.text());
    }
    return texts;
}

using Discovery = ViewerTest;

TEST_F(Discovery, ListsWellFormedHostsInNaturalOrder) {
    EXPECT_EQ(model().networkSearch().state, NetworkSearch::State::idle);

    auto nameless = rig.makeHost("No ID").service();
    nameless.txt["id"] = "7";
    auto keyless = rig.makeHost("No node").service();
    keyless.txt.erase("node");
    rig.advertise({rig.makeHost("PC 10").service(), nameless, keyless, rig.makeHost("pc 9").service(false)});

    EXPECT_EQ(model().networkSearch().names, (std::vector<std::string>{"pc 9", "PC 10"}));
    EXPECT_FALSE(model().hosts().at(0).acceptsPairRequest);
    EXPECT_TRUE(model().hosts().at(1).acceptsPairRequest);
}

TEST_F(Discovery, AFailedSearchSaysWhyAndCanBeStartedAfresh) {
    rig.storePaired({host.record()});
    EXPECT_TRUE(model().isSearching());

    rig.discovery.setFailure({{Platform::DiscoveryFailure::Kind::unavailable, "no daemon"}});
    executor.runUntilIdle();
    EXPECT_EQ(model().browserError(), "no daemon");
    EXPECT_EQ(model().networkSearch().state, NetworkSearch::State::denied);

    model().startBrowsing();
    EXPECT_FALSE(model().browserError());
    EXPECT_EQ(rig.discovery.browserCount(), 1U);
    rig.discovery.setFailure(std::nullopt);
    executor.runUntilIdle();
    EXPECT_EQ(model().networkSearch().state, NetworkSearch::State::searching);
}

using Dialing = ViewerTest;

TEST_F(Dialing, AHostOnThisNetworkIsDialledThereEvenWithoutRemoteAccess) {
    rig.storePaired({host.record()});
    model().setRemoteAccess(false, host.id);
    model().connect(paired().at(0));
    executor.runUntilIdle();
    EXPECT_EQ(failure(), "unreachable(\"The computer isn’t on this network and Remote Access is off.\") at reach");
    EXPECT_TRUE(rig.node->dials.empty());
    EXPECT_TRUE(model().unreachable().empty());
    EXPECT_EQ(model().status(paired().at(0)), HostStatus::offline);

    rig.advertise({host.service()});
    session().retry();
    executor.runUntilIdle();
    EXPECT_EQ(model().status(paired().at(0)), HostStatus::connecting);
    EXPECT_EQ(rig.node->dials.at(0).hints, std::vector<std::string>{"192.168.1.20:51820"});
    EXPECT_FALSE(rig.node->dials.at(0).localOnly);
    host.stream();
    EXPECT_EQ(session().route(), SessionRoute::local);
    EXPECT_EQ(model().status(paired().at(0)), HostStatus::home);
}

TEST_F(Dialing, AnAdvertisementUnderAnotherKeyIsNotTheHost) {
    rig.storePaired({host.record()});
    auto impostor = host.service();
    impostor.txt["node"] = Testing::makeNodeID();
    rig.advertise({impostor});
    EXPECT_TRUE(model().unpairedHosts().empty());
    EXPECT_EQ(model().status(host.record()), HostStatus::remote);

    host.path = GlissarkNet::PathKind::relay;
    stream();
    EXPECT_TRUE(rig.node->dials.at(0).hints.empty());
    EXPECT_EQ(model().status(host.record()), HostStatus::relay);
}

// A host out of earshot for longer than the network keeps its records drops out of the browse, and its announcements
// are long in coming back. A dial asks the link after it at once; where it answers, it is dialled where it listens
// now, which a host that has started again has changed, and the stored ticket follows where the connection found it,
// for the next dial off this network. A lookup alone proves nothing: a connection that relays carry keeps the ticket
// as it was.
TEST_F(Dialing, AHostThatTheBrowseHasLostIsAskedAfterAtOnceAndItsTicketFollowsWhereItAnswers) {
    using enum GlissarkNet::PathKind;
    const std::string looked = "192.168.1.20:51820";
    const std::string reached = "192.168.1.20:40000";
    struct Case {
        bool answers;
        GlissarkNet::PathKind path;
        SessionRoute route;
        bool isRenewed;
    };
    const Case cases[] = {{true, direct, SessionRoute::local, true},
                          {true, relay, SessionRoute::local, false},
                          {false, direct, SessionRoute::direct, false}};
    for (const auto& [answers, path, route, isRenewed] : cases) {
        const std::string label = (answers ? "answers, " : "silent, ") + std::string(rawValue(path));
        rig.storePaired({host.record()});
        rig.advertise({host.service()});
        rig.advertise({});
        rig.discovery.askedAfterLost.clear();
        rig.discovery.onAskedAfterLost = [&](const auto&) {
            if (answers) {
                rig.discovery.setServices({host.service()});
            }
        };
        rig.node->dials.clear();
        model().connect(paired().at(0));
        executor.runUntilIdle();
        EXPECT_EQ(rig.discovery.askedAfterLost, std::vector{host.service().endpoint}) << label;
        executor.advance(1s);
        ASSERT_EQ(rig.node->dials.size(), 1U) << label;
        EXPECT_EQ(rig.node->dials.at(0).hints, answers ? std::vector{looked} : std::vector<std::string>{}) << label;
        host.path = path;
        host.address = reached;
        host.stream();
        EXPECT_EQ(session().route(), route) << label;

        EXPECT_EQ(addressesIn(paired().at(0).ticket), isRenewed ? std::vector{reached} : std::vector<std::string>{})
            << label;
        EXPECT_EQ(rig.storedPaired().at(0).ticket, paired().at(0).ticket) << label;
        model().endSession();
        rig.discovery.onAskedAfterLost = nullptr;
        rig.quit();
    }
}

// An answer to its name alone says nothing of which computer it came from. Without remote access, a lost host is
// dialled only where the browse lists it again with its pin within the lookup's second, even if its address goes
// unanswered, as that of a host that answers over IPv6 alone does.
TEST_F(Dialing, ALostHostIsOnThisNetworkOnlyOnceTheBrowseListsItAgainWithItsPin) {
    const std::string refused =
        "unreachable(\"The computer isn’t on this network and Remote Access is off.\") at reach";
    auto other = host.service();
    other.txt["node"] = Testing::makeNodeID();
    struct Case {
        std::string what;
        std::vector<Platform::DiscoveredService> listedAgain;
        Base::Duration after;
        bool isDialled;
    };
    const std::vector<Case> cases{
        {"nothing listed, though its name has an address", {}, 0s, false},
        {"another computer under its name", {other}, 0s, false},
        {"the host, too late", {host.service()}, 1s + 1ms, false},
        {"the host, within the second", {host.service()}, 900ms, true},
    };
    for (const Case& each : cases) {
        rig.storePaired({host.record()});
        model().setRemoteAccess(false, host.id);
        rig.advertise({host.service()});
        rig.advertise({});
        rig.discovery.addresses.clear();
        // The old name answers all the same.
        rig.discovery.addresses[host.service().endpoint.name] = "192.168.1.99:51820";
        rig.node->dials.clear();
        model().connect(paired().at(0));
        executor.runUntilIdle();
        executor.advance(each.after);
        rig.discovery.setServices(each.listedAgain);
        rig.discovery.addresses.clear();
        executor.advance(2s);
        if (each.isDialled) {
            ASSERT_EQ(rig.node->dials.size(), 1U) << each.what << ": " << failure();
            EXPECT_TRUE(rig.node->dials.at(0).hints.empty()) << each.what;
            host.stream();
            EXPECT_EQ(session().route(), SessionRoute::local) << each.what;
        } else {
            EXPECT_TRUE(rig.node->dials.empty()) << each.what;
            EXPECT_EQ(failure(), refused) << each.what;
        }
        model().endSession();
        rig.quit();
    }
}

// Quitting while a dial waits for the browse to list a lost host again: the dial ends after the browse has gone, and
// touches nothing of it then, as the build with the address sanitizer sees.
TEST_F(Dialing, QuittingWhileADialWaitsForALostHostToBeListedAgainTouchesNothingThatIsGone) {
    rig.storePaired({host.record()});
    rig.advertise({host.service()});
    rig.advertise({});
    model().connect(paired().at(0));
    executor.runUntilIdle();
    ASSERT_TRUE(rig.node->dials.empty()) << "the dial should wait for the browse";
    rig.quit();
    executor.advance(2s);
    EXPECT_TRUE(rig.node->dials.empty());
}

// Any computer on the network may announce a service with the host's pin and its own address, under a name that is
// listed first. The host is dialled at every address that carries its pin, and its ticket takes only the one at which
// the connection found it.
TEST_F(Dialing, EveryServiceWithTheHostsPinIsDialledAndTheTicketTakesOnlyWhereTheHostWasReached) {
    rig.storePaired({host.record()});
    auto copy = host.service();
    copy.endpoint.name = "aaa-" + host.name;
    rig.discovery.addresses[copy.endpoint.name] = "192.168.1.66:47000";
    rig.advertise({host.service(), copy});
    model().connect(paired().at(0));
    executor.runUntilIdle();
    ASSERT_EQ(rig.node->dials.size(), 1U);
    EXPECT_EQ(rig.node->dials.at(0).hints, (std::vector<std::string>{"192.168.1.66:47000", host.address}));
    host.stream();
    EXPECT_EQ(addressesIn(paired().at(0).ticket), std::vector{host.address});
}

// A computer that copies the host's pin under names of its own may well leave the browse after the host, whose record
// lapsed first: the host is asked after under its own name all the same, and the copies cost no more than a few
// questions.
TEST_F(Dialing, ALostHostIsAskedAfterUnderItsOwnNameThoughCopiesOfItsPinLeftTheBrowseAfterIt) {
    rig.storePaired({host.record()});
    std::vector<Platform::DiscoveredService> copies;
    for (int each = 0; each < 20; ++each) {
        copies.push_back(host.service());
        copies.back().endpoint.name = "copy " + std::to_string(each) + " of " + host.name;
    }
    auto everyone = copies;
    everyone.push_back(host.service());
    rig.advertise(everyone);
    rig.advertise(copies);
    rig.advertise({});
    model().connect(paired().at(0));
    executor.runUntilIdle();
    const auto& asked = rig.discovery.askedAfterLost;
    std::string names;
    for (const Platform::ServiceEndpoint& each : asked) {
        names += "“" + each.name + "” ";
    }
    EXPECT_NE(std::ranges::find(asked, host.service().endpoint), asked.end()) << names;
    EXPECT_LE(asked.size(), 4U) << names;
    executor.advance(1s);
    model().endSession();
}

// Announcements of services that come and go cost no questions and no memory of them; a paired host that the browse
// loses is asked after soon, at a random moment, and then ever more seldom until it is listed again.
TEST_F(Discovery, OnlyPairedHostsThatTheBrowseLostAreAskedAfterAndEverMoreSeldom) {
    rig.storePaired({host.record()});
    std::vector<Platform::DiscoveredService> strangers;
    for (int each = 0; each < 50; ++each) {
        strangers.push_back(rig.makeHost("Passing " + std::to_string(each)).service());
        rig.advertise({host.service(), strangers.back()});
    }
    rig.advertise({host.service()});
    executor.advance(10min);
    EXPECT_TRUE(rig.discovery.askedAfterLost.empty());

    rig.advertise({});
    const auto lostAt = executor.now();
    std::vector<Base::Duration> asked;
    rig.discovery.onAskedAfterLost = [&](const Platform::ServiceEndpoint& endpoint) {
        EXPECT_EQ(endpoint, host.service().endpoint);
        asked.push_back(executor.now() - lostAt);
    };
    executor.advance(19ms);
    EXPECT_TRUE(asked.empty());
    executor.advance(5min);
    ASSERT_GE(asked.size(), 6U);
    EXPECT_LE(asked[0], 120ms);
    for (std::size_t next = 1; next < asked.size(); ++next) {
        const Base::Duration wait = asked[next] - asked[next - 1];
        EXPECT_GE(wait, 4500ms) << next;
        EXPECT_LE(wait, 66s) << next;
        if (next >= 2) {
            EXPECT_TRUE(wait > (asked[next - 1] - asked[next - 2]) * 3 / 2 || wait >= 54s) << next;
        }
    }
    rig.advertise({host.service()});
    const std::size_t count = asked.size();
    executor.advance(10min);
    EXPECT_EQ(asked.size(), count);
}

TEST_F(Dialing, ASilentAddressLookupDelaysTheDialByOneSecond) {
    rig.advertise({host.service()});
    rig.discovery.addresses.clear();
    connect();
    executor.advance(1s - 1ns);
    EXPECT_TRUE(rig.node->dials.empty());
    executor.advance(1ns);
    EXPECT_TRUE(rig.node->dials.at(0).hints.empty());
}

TEST_F(Dialing, AHostThatFailsOrNeverAnswersIsOfflineUntilADialSucceeds) {
    const std::function<void()> failures[] = {[&] { host.failDial(); }, [&] { executor.advance(10s); }};
    for (const auto& fail : failures) {
        connect();
        fail();
        EXPECT_EQ(model().status(host.record()), HostStatus::offline);
        stream();
        model().endSession();
        EXPECT_EQ(model().status(host.record()), HostStatus::remote);
    }
    connect();
    model().endSession();
    executor.advance(1min);
    EXPECT_EQ(model().status(host.record()), HostStatus::remote);
}

TEST_F(Dialing, CallersShareOneBindingAndAFailedOneIsTriedAgain) {
    rig.bindFailure = std::make_exception_ptr(std::runtime_error("no key"));
    Testing::Started other(executor, model().node());
    model().pair(host.invite());
    executor.runUntilIdle();
    EXPECT_THROW(other.result(), std::runtime_error);
    EXPECT_TRUE(model().pairingError->value().ends_with("Remote Access: no key"));
    EXPECT_TRUE(*model().isAddingHost);

    rig.bindFailure = std::make_exception_ptr(Base::Cancelled{});
    connect();
    EXPECT_TRUE(failure().starts_with("unreachable"));

    rig.bindFailure = nullptr;
    rig.bindCount = 0;
    Testing::Started first(executor, model().node());
    Testing::Started second(executor, model().node());
    stream();
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(rig.bindCount, 1);
}

using Pairing = ViewerTest;

TEST_F(Pairing, ALinkIsRedeemedOnceAndTheHostsOwnTicketIsKept) {
    model().isAddingHost = true;
    model().pair(host.invite());
    host.answer();
    EXPECT_EQ(host.received().at(1), Message(Messages::Pair{host.invite().token, rig.node->id}));

    PairedHost expected = host.record();
    expected.ticket = Quon::EndpointTicket({Quon::NodeId::fromText(host.nodeID), "https://relay.example"}).text();
    host.greet();
    host.send(Messages::Paired{expected.ticket});
    host.sendPaired();
    EXPECT_EQ(rig.storedPaired(), std::vector{expected});
    EXPECT_FALSE(*model().isAddingHost);

    host.admit();
    host.drop();
    executor.advance(500ms);
    host.answer();
    EXPECT_EQ(rig.node->dials.back().ticket, expected.ticket);
    EXPECT_EQ(host.received().size(), 1U);
}

TEST_F(Pairing, ATicketForAnotherNodeIsNotStored) {
    const std::pair<std::string, std::string> cases[] = {{rig.makeHost().ticket(), "untrusted(otherNode)"},
                                                         {"garbage", "lost"}};
    for (const auto& [ticket, expected] : cases) {
        model().pair(host.invite());
        host.answer();
        host.greet();
        host.send(Messages::Paired{ticket});
        EXPECT_TRUE(failure().starts_with(expected)) << failure();
        EXPECT_TRUE(paired().empty());
    }
}

TEST_F(Pairing, WhatCannotWorkOpensTheSheetAndDialsNothing) {
    rig.storePaired({host.record()});
    const auto refusal = [&] {
        executor.runUntilIdle();
        EXPECT_TRUE(model().isAddingHost.set(false));
        EXPECT_FALSE(model().session());
        const std::string text = model().pairingError->value_or("");
        model().pairingError.set(std::nullopt);
        return text;
    };
    PairingInvite damaged = host.invite();
    damaged.ticket.pop_back();
    EXPECT_FALSE(PendingInvite::make(damaged));
    model().pair(damaged);
    EXPECT_EQ(refusal(), "The QR code isn’t valid.");

    host.nodeID = Testing::makeNodeID();
    EXPECT_EQ(PendingInvite::make(host.invite())->fingerprint, nodeFingerprint(host.nodeID));
    model().pair(host.invite());
    EXPECT_TRUE(refusal().starts_with("This computer is already paired with a different key."));
    model().pairDiscovered(*DiscoveredHost::from(host.service()));
    EXPECT_TRUE(refusal().starts_with("This computer is already paired with a different key."));

    model().pairDiscovered(*DiscoveredHost::from(rig.makeHost("Den").service(false)));
    EXPECT_EQ(refusal(), "");
    EXPECT_EQ(*model().pairingTarget, "Den");
}

TEST_F(Pairing, NothingIsTrustedUntilTheUserConfirmsTheCode) {
    const std::string hostCode = requestPairing();
    EXPECT_TRUE(rig.node->dials.at(0).localOnly);
    EXPECT_EQ(session().pairCode(), hostCode);

    host.greet();
    host.sendPaired();
    host.admit();
    executor.advance(30s);
    EXPECT_TRUE(paired().empty());
    EXPECT_EQ(host.receivedWithPings(), Sent{});

    session().confirmPairCode();
    EXPECT_FALSE(session().pairCode());
    EXPECT_FALSE(session().pairRequester());
    executor.runUntilIdle();
    ASSERT_EQ(rig.storedPaired().size(), 1U);
    EXPECT_EQ(rig.storedPaired().at(0).pin(), host.record().pin());

    // The half minute of comparing is not held against the host, but five seconds from now on are.
    executor.advance(1s);
    host.sendFrame();
    executor.advance(5s);
    EXPECT_TRUE(is<Streaming>());
    executor.advance(1s);
    EXPECT_TRUE(is<Reconnecting>());
}

TEST_F(Pairing, ACodeConfirmedFirstStaysOnScreenUntilTheHostAnswers) {
    requestPairing();
    std::optional<PairRequestClient::Step> shown;
    const Base::Observer window(executor, [&] { shown = session().pairStep(); });
    session().confirmPairCode();
    session().confirmPairCode();
    executor.runUntilIdle();
    EXPECT_EQ(shown, PairRequestClient::Step::confirmed);

    host.close();
    EXPECT_EQ(failure(), "refused at approve");
    EXPECT_FALSE(shown);
    EXPECT_TRUE(session().pairRequester());
}

TEST_F(Pairing, ACodeThatNoWindowShowsCannotBeConfirmed) {
    requestPairing();
    session().confirmPairCode();
    host.greet();
    host.admit();
    host.drop();
    executor.advance(500ms);
    host.answer();
    host.compareCodes();
    host.greet();
    host.sendPaired();

    session().confirmPairCode();
    EXPECT_TRUE(paired().empty());
}

TEST_F(Pairing, AHeldMessageThatFailsTheSessionStopsThoseBehindIt) {
    requestPairing();
    host.version = 19;
    host.greet();
    host.sendPaired();
    session().confirmPairCode();
    EXPECT_EQ(failure(), "versionMismatch(19) at approve");
    EXPECT_TRUE(paired().empty());

    session().retry();
    host.answer();
    host.greet();
    EXPECT_EQ(failure(), "lost(\"out of order while pairing\") at secure");
}

} // namespace
} // namespace Cavuno
