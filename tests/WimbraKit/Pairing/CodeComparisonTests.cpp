/*
 * Plays both sides of the code comparison in one process, and tests the gate that decides whether
 * a pairing request may reach the user. The viewer first commits to a nonce, the host answers with
 * its own, and the viewer then reveals the first one so that both can derive the six digits. Fixed
 * keys and nonces make the code 042592 wherever they are used, so a change in the derivation shows
 * at once. After the code, the client holds the host's messages until its user confirms. The gate
 * gets the time as an argument, and its limits are tested to the nanosecond.
 */
#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Pairing/PairRequestClient.h"
#include "WimbraKit/Pairing/PairRequestGate.h"
#include "WimbraKit/Pairing/PairRequestHandshake.h"
#include "WimbraKit/Protocol/MessageCodec.h"

#include <gtest/gtest.h>

#include <numeric>

namespace WimbraKit {
namespace {

using Client = PairRequestClient;

// The largest start used is 200, whose last byte is 231, so the values do not wrap.
Base::Bytes countingFrom(std::uint8_t first) {
    Base::Bytes bytes(32);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

// The four ranges do not overlap, so swapping two inputs or leaving one out changes what is
// hashed. The IDs below are the keys in hex and must be defined after them, as these globals are
// initialised in order.
const Base::Bytes viewerKey = countingFrom(0);
const Base::Bytes hostKey = countingFrom(32);
const Base::Bytes viewerNonce = countingFrom(64);
const Base::Bytes hostNonce = countingFrom(96);
const std::string viewerID = Base::toHex(viewerKey);
const std::string hostID = Base::toHex(hostKey);

// Both values were computed with Python's hashlib.
TEST(PairCode, MatchesAnIndependentVector) {
    EXPECT_EQ(Base::toHex(*PairCode::commitment(viewerKey, viewerNonce)),
              "f075f4d9c0056bcd69c4aa7af0ca9071726edd992c58fd362c3534432472bcae");
    EXPECT_EQ(PairCode::code(viewerKey, hostKey, viewerNonce, hostNonce), "042592");
    EXPECT_EQ(PairCode::spaced("042592"), "042 592");
}

TEST(PairCode, OnlyTheValueOneAdvertises) {
    EXPECT_TRUE(PairCode::isAdvertised({{"pair", "1"}}));
    EXPECT_FALSE(PairCode::isAdvertised({{"pair", "true"}}));
    EXPECT_FALSE(PairCode::isAdvertised({{"node", "1"}}));
}

TEST(PairCode, APromptNameIsOneShortVisibleLine) {
    const std::string family = "👩‍👩‍👧";
    const std::string letters(63, 'x');
    // Runs of blanks and line breaks become one space, while direction overrides, private-use and
    // unassigned characters vanish. The limit is 64 characters as a reader sees them: the joined
    // family counts as one, so it is kept whole after 63 letters and the y is cut. Trimming also
    // follows the cut, or the fourth name would end in a space. Names made just of invisible
    // characters give nothing, though the joiner is kept inside an emoji.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"\tAnn\r\n\u2028 Lee  ", "Ann Lee"},
        {"a\u202Eb\uE000\u0378c", "abc"},
        {letters + family + "y", letters + family},
        {letters + " y", letters},
        {" \x01\u200B", std::nullopt},
        {"\u200D\u200D", std::nullopt},
        {"\u200D \u200D", std::nullopt},
        {"\u3164\uFE0F \u2800\u034F", std::nullopt},
    };
    for (const auto& [announced, shown] : cases) {
        EXPECT_EQ(PairCode::promptName(announced), shown) << announced;
    }
}

/// Runs the exchange, and gives the code that the host shows.
std::optional<std::string> exchange(Client& client, PairRequestHandshake handshake) {
    // The commitment has to go out before the host's nonce is known. Otherwise the viewer could
    // try nonces until the code came out as it wished.
    const Message request = client.request();
    const auto answer = handshake.receiveRequest(request.as<Messages::PairRequest>()->commitment, hostNonce);
    // A refused request or an unexpected outcome throws here, so an empty result of this function
    // means that the host rejected the revealed nonce.
    const auto reply = std::get<Client::Reply>(client.receive(Messages::PairNonce{answer.value()}));
    return handshake.receiveNonce(reply.message.as<Messages::PairNonce>()->nonce);
}

Client comparingClient() {
    Client client = *Client::make(viewerID, hostID, viewerNonce);
    // The returned code is not needed. The call brings the client to the point where its user
    // compares the digits.
    exchange(client, *PairRequestHandshake::make(viewerID, hostID));
    return client;
}

TEST(CodeComparison, BothSidesReachTheSameCode) {
    Client client = *Client::make(viewerID, hostID, PairRequestHandshake::randomNonce());
    const auto hostCode = exchange(client, *PairRequestHandshake::make(viewerID, hostID));
    ASSERT_TRUE(hostCode);
    EXPECT_EQ(client.code(), hostCode);
}

TEST(CodeComparison, SomeoneInTheMiddleCannotMakeTheCodesAgree) {
    const std::string middleID = Base::toHex(countingFrom(200));
    Client viewer = *Client::make(viewerID, middleID, viewerNonce);
    Client middle = *Client::make(middleID, hostID, viewerNonce);
    ASSERT_TRUE(exchange(viewer, *PairRequestHandshake::make(viewerID, middleID)));
    const auto hostCode = exchange(middle, *PairRequestHandshake::make(middleID, hostID));
    ASSERT_TRUE(hostCode);
    // The two codes cover different pairs of keys. With fixed inputs the result is the same on
    // each run, so a chance match of six digits cannot make this test flicker.
    EXPECT_NE(viewer.code(), hostCode);

    // Nor can it pass the viewer's own messages on, since the commitment names the viewer's key.
    Client relayed = *Client::make(viewerID, middleID, viewerNonce);
    EXPECT_FALSE(exchange(relayed, *PairRequestHandshake::make(middleID, hostID)));
}

TEST(CodeComparison, TheHostGivesNoCodeForAWrongNonceOrAStepOutOfOrder) {
    auto handshake = *PairRequestHandshake::make(viewerID, hostID);
    const Base::Bytes commitment = *PairCode::commitment(viewerKey, viewerNonce);
    Base::Bytes altered = viewerNonce;
    altered.back() ^= 1;

    // A nonce before any request is refused, and so is a commitment of 31 bytes, but neither
    // spoils the handshake for the proper request that follows.
    EXPECT_FALSE(handshake.receiveNonce(viewerNonce));
    EXPECT_FALSE(handshake.receiveRequest(Base::Bytes(31), hostNonce));
    EXPECT_EQ(handshake.receiveRequest(commitment, hostNonce), hostNonce);
    // A second request must not replace the first commitment. If it did, the altered nonce on the
    // next line would match and produce a code.
    EXPECT_FALSE(handshake.receiveRequest(*PairCode::commitment(viewerKey, altered), hostNonce));
    EXPECT_FALSE(handshake.receiveNonce(altered));
    EXPECT_FALSE(handshake.receiveNonce(Base::Bytes(33)));
    // The right nonce still works after the refused calls, and it yields the code once: repeating
    // it gives nothing.
    EXPECT_EQ(handshake.receiveNonce(viewerNonce), "042592");
    EXPECT_FALSE(handshake.receiveNonce(viewerNonce));
}

TEST(CodeComparison, MalformedIdentitiesStartNothing) {
    // An ID must be exactly 64 hex digits and a nonce 32 bytes. The cases are 62 digits, a letter
    // outside hex, a nonce of 16 bytes and 66 digits.
    EXPECT_FALSE(Client::make(viewerID.substr(2), hostID, viewerNonce));
    EXPECT_FALSE(Client::make(viewerID, "g" + hostID.substr(1), viewerNonce));
    EXPECT_FALSE(Client::make(viewerID, hostID, Base::Bytes(16)));
    EXPECT_FALSE(PairRequestHandshake::make(viewerID, hostID + "00"));
}

// Declared as Outcome rather than as the single alternative, so that they compare directly with
// what receive returns.
const Client::Outcome closes = Client::Close{};
const Client::Outcome isHeld = Client::Held{};

TEST(PairRequestClient, ClosesOnAnythingOutOfOrder) {
    Client fresh = *Client::make(viewerID, hostID, viewerNonce);
    EXPECT_EQ(fresh.receive(Messages::DisplayList{}), closes);
    EXPECT_EQ(fresh.receive(Messages::PairNonce{Base::Bytes(31)}), closes);
    EXPECT_FALSE(fresh.confirm());
    EXPECT_FALSE(fresh.code());

    // The nonce has already been taken during the exchange, so even the same one a second time
    // closes the connection.
    EXPECT_EQ(comparingClient().receive(Messages::PairNonce{hostNonce}), closes);
}

TEST(PairRequestClient, TheHostsApprovalWaitsForTheUsersConfirmation) {
    Client client = comparingClient();
    // The host may approve before the viewer's user has looked at the code. Its messages are kept
    // back and handed over by confirm in the order they came, and the held Paired then moves the
    // client straight to allowed.
    const std::vector<Message> early{Messages::Hello{}, Messages::Paired{"ticket"}};
    for (const Message& message : early) {
        EXPECT_EQ(client.receive(message), isHeld);
    }
    EXPECT_EQ(client.confirm(), early);
    EXPECT_EQ(client.step(), Client::Step::allowed);
    EXPECT_FALSE(client.confirm());
}

TEST(PairRequestClient, AfterConfirmingItWaitsForTheHostsUser) {
    Client client = comparingClient();
    ASSERT_TRUE(client.confirm());
    // A greeting does not count as approval, so the client goes on waiting and still shows the
    // code. The display list that follows does count.
    EXPECT_EQ(client.receive(Messages::Hello{}), Client::Outcome(Client::Deliver{Messages::Hello{}}));
    EXPECT_TRUE(client.awaitsAllow());
    EXPECT_EQ(client.code(), "042592");
    EXPECT_EQ(client.receive(Messages::DisplayList{}), Client::Outcome(Client::Deliver{Messages::DisplayList{}}));
    EXPECT_EQ(client.step(), Client::Step::allowed);
}

TEST(PairRequestClient, AnUnconfirmedHostCannotFillMemory) {
    Client byCount = comparingClient();
    // The 32nd message is still held and the 33rd closes.
    for (int count = 1; count <= 33; ++count) {
        EXPECT_EQ(byCount.receive(Messages::Ping{}), count <= 32 ? isHeld : closes);
    }

    // The second limit is 8 MiB of encoded messages. The size of an empty frame is subtracted so
    // that a payload of this length fills the limit exactly. One byte more closes at once, and
    // after a full load even a small Pause is too much.
    const std::size_t room = 8'388'608 - MessageCodec::encode(Messages::VideoFrame{}).size();
    EXPECT_EQ(comparingClient().receive(Messages::VideoFrame{{}, Base::Bytes(room + 1)}), closes);
    Client bySize = comparingClient();
    EXPECT_EQ(bySize.receive(Messages::VideoFrame{{}, Base::Bytes(room)}), isHeld);
    EXPECT_EQ(bySize.receive(Messages::Pause{}), closes);
}

// Each test gets a fresh gate and a clock that starts at zero and moves only when the test moves
// it.
struct PairRequestGateTest : testing::Test {
    using Refusal = PairRequestGate::Refusal;
    using Outcome = PairRequestGate::Outcome;

    /// One whole request.
    std::optional<Refusal> request(const std::string& node, const std::optional<std::string>& address = {},
                                   Outcome outcome = Outcome::abandoned) {
        const auto refusal = gate.admit(node, address, true, true, now);
        // This runs even after a refusal. Ending a request that was not admitted must therefore
        // leave the counts and any pause as they were.
        gate.finish(outcome, now);
        return refusal;
    }

    PairRequestGate gate;
    Base::Uptime now{};
};

TEST_F(PairRequestGateTest, AdmitsOneLocalRequestAtATime) {
    // When the feature is off and the peer is not local either, disabled is the answer given.
    EXPECT_EQ(gate.admit("a", {}, false, false, now), Refusal::disabled);
    EXPECT_EQ(gate.admit("a", {}, false, true, now), Refusal::notLocal);
    EXPECT_FALSE(gate.admit("a", {}, true, true, now));
    // Busy refusals are not charged to the peer: after three of them, which would equal the hourly
    // allowance, b is still admitted.
    for (int count = 0; count < 3; ++count) {
        EXPECT_EQ(gate.admit("b", {}, true, true, now), Refusal::busy);
    }
    gate.finish(Outcome::allowed, now);
    EXPECT_FALSE(request("b"));
}

TEST_F(PairRequestGateTest, NeitherANewKeyNorANewAddressEscapesTheHourlyLimit) {
    for (int count = 0; count < 3; ++count, now += 100s) {
        EXPECT_FALSE(request("a", "10.0.0.1"));
    }
    // The requests were made at 0, 100 and 200 s. One nanosecond before the hour is up all three
    // still count, against the node as well as against the address. At 3600 s the first one lapses
    // and frees a single place, which the next request uses up.
    now = Base::Uptime(3600s - 1ns);
    EXPECT_EQ(request("a", "10.0.0.2"), Refusal::rateLimited);
    EXPECT_EQ(request("b", "10.0.0.1"), Refusal::rateLimited);
    now += 1ns;
    EXPECT_FALSE(request("a", "10.0.0.1"));
    EXPECT_EQ(request("a", "10.0.0.1"), Refusal::rateLimited);
}

TEST_F(PairRequestGateTest, TracksOnlyTheLatestSixtyFourPeers) {
    for (int count = 0; count < 3; ++count) {
        EXPECT_FALSE(request("oldest"));
    }
    for (int peer = 0; peer < 64; ++peer) {
        // The refused attempt must not renew the peer's place among the latest, or it would not be
        // dropped. Just 64 s pass in total, so the final admission comes from being forgotten and
        // not from the hour running out.
        EXPECT_EQ(request("oldest"), Refusal::rateLimited);
        now += 1s;
        EXPECT_FALSE(request(std::to_string(peer)));
    }
    EXPECT_FALSE(request("oldest"));
}

TEST_F(PairRequestGateTest, ThreeFailedPromptsPauseRequestsAndOfferToTurnThemOff) {
    EXPECT_FALSE(request("a", {}, Outcome::denied));
    // An abandoned request is no failure. The third failure is therefore the withdrawn one of d,
    // and the pause of 600 s begins there.
    EXPECT_FALSE(request("b", {}, Outcome::abandoned));
    EXPECT_FALSE(request("c", {}, Outcome::expired));
    EXPECT_FALSE(request("d", {}, Outcome::withdrawn));
    now += 600s - 1ns;
    EXPECT_EQ(request("e", {}, Outcome::denied), Refusal::paused);
    now += 1ns;
    // An abandoned request leaves the offer standing, while the denied one after it ends it.
    EXPECT_FALSE(request("e", {}, Outcome::abandoned));
    EXPECT_TRUE(gate.offersDisable());
    EXPECT_FALSE(request("e", {}, Outcome::denied));
    EXPECT_FALSE(gate.offersDisable());
}

TEST_F(PairRequestGateTest, OldOrForgivenFailuresDoNotPause) {
    // The denials fall at 300, 600 and 900 s. The first is exactly 600 s old when the third
    // arrives and no longer counts, so there is no pause.
    for (const char* node : {"a", "b", "c"}) {
        now += 300s;
        EXPECT_FALSE(request(node, {}, Outcome::denied));
    }
    // An allowed request clears the failures. Without that, those at 600 and 900 s and the next
    // denial would make three.
    EXPECT_FALSE(request("d", {}, Outcome::allowed));
    EXPECT_FALSE(request("e", {}, Outcome::denied));
    EXPECT_FALSE(gate.pausedUntil());
}

} // namespace
} // namespace WimbraKit
