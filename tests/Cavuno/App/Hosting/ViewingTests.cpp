/*
 * Runs a host and a viewer application against each other, from discovery and pairing through
 * streaming to the ways a session ends. Both share the loop in `host.loop`, so a test moves
 * forward by waiting with `host.waitFor` or `viewer.waitUntil`; blocking the thread outright would
 * stall both sides. What is painted on `screen` is captured by the host and looked for in the
 * viewer's picture. The fixture's helpers leave the viewer streaming, while the tests of failed
 * saving build their own pair around a keychain that can refuse writes.
 */
#include "DesktopViewer.h"
#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/PreAuthGate.h"
#include "WimbraKit/Presentation/EndedReason.h"
#include "support/Await.h"
#include "support/FakeKeychain.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <future>

namespace Testing {
namespace {

using namespace WimbraKit;
using namespace WimbraKit::ConnectFailures;
using namespace Cavuno::SessionStates;

// The two colours lie far apart, so a picture left over from before a change can't pass for the
// new one.
constexpr std::uint32_t red = 0xC03020;
constexpr std::uint32_t green = 0x20A040;

/// The real viewer and the real host, on two computers.
struct Viewing : testing::Test {
    // Returns once a host is listed, which is what makes `hosts().at(0)` valid afterwards. If one
    // is still listed from earlier, the wait is over at once, so a test that restarts the host has
    // to see the list empty first.
    void discover() {
        host.useAvahi();
        viewer.model().startBrowsing();
        host.waitFor("the advertisement", [&] { return !viewer.model().hosts().empty(); });
    }

    // Goes through pairing with a prompt, where both users have to agree: the viewer's confirms
    // the code and the host's allows the request. It returns with the picture streaming.
    void pairByCode() {
        discover();
        viewer.model().pairDiscovered(viewer.model().hosts().at(0));
        host.waitFor("the prompt", [&] { return host.model().pairPrompt->has_value(); });
        // A copy, because the prompt is an optional in the model and its id is still needed when
        // the request is resolved.
        const Cavuno::PairPrompt prompt = host.model().pairPrompt->value();
        EXPECT_EQ(prompt.name, "Laptop");
        EXPECT_EQ(viewer.session().pairCode(), prompt.code);
        viewer.session().confirmPairCode();
        host.model().resolvePairPrompt(prompt.id, PairRequestGate::Outcome::allowed);
        viewer.waitUntil<Streaming>();
    }

    // The invitation travels as the text of its URL, as it would between two computers. No
    // discovery and no prompt are involved, so this also works without `discover()`.
    void pairByLink() {
        host.model().newPairingOffer();
        viewer.model().pair(PairingInvite::parse(host.model().pairingInvite().value().url()).value());
        viewer.waitUntil<Streaming>();
    }

    void paint(std::uint32_t color) { screen.fill(0, 0, 640, 480, color); }

    // Waits rather than compares once, since a painted colour must first be captured, sent and
    // decoded.
    void waitForColor(std::uint32_t color) {
        host.waitFor("the picture", [&] { return viewer.shows(color); });
    }

    // The order of these members matters: the window opens on the host's display and the viewer is
    // built from the host, so the host has to be constructed first and destroyed last.
    DesktopHost host;
    TestWindow screen{host.display.name(), 0, 0, 640, 480};
    DesktopViewer viewer{host};
};

TEST_F(Viewing, AHostPairedByCodeSharesPictureSoundAndInput) {
    const Bitmap page = Bitmap::textPage(640, 480);
    screen.show(page);
    pairByCode();
    Cavuno::ClientSession& session = viewer.session();
    EXPECT_EQ(session.route(), Cavuno::SessionRoute::local);
    EXPECT_EQ(viewer.model().status(viewer.paired().at(0)), HostStatus::home);

    // There is no picture until a first frame has been decoded, hence the null check before the
    // comparison.
    host.waitFor("a legible page", [&] {
        const auto picture = session.displayLayer().picture();
        return picture && lumaPSNR(page, *picture) > 35;
    });

    // Listening blocks, and the sound needs the main loop on its way.
    const auto tone = host.sound.playTone(440);
    // The listener runs on a thread of its own and refers to locals of this test; the future's
    // destructor joins it, so it can't outlive them.
    auto heard =
        std::async(std::launch::async, [&] { return eventually([&] { return viewer.sound.isPlaying(440); }); });
    // A zero timeout only asks whether the listener is done, which keeps the loop turning between
    // checks. Calling `get()` straight away would block the loop that carries the sound.
    host.waitFor("the listener", [&] { return heard.wait_for(0s) == std::future_status::ready; });
    EXPECT_TRUE(heard.get());

    session.send(Messages::PointerMove{0.25F, 0.5F});
    // The pointer is sent as fractions of the picture: 0.25 of 640 is 160 and 0.5 of 480 is 240.
    host.waitFor("the pointer", [&] { return host.pointer() == Base::Point{160, 240}; });
    // The key is pressed and never released here, so that the end of the session has to release it
    // on the host.
    session.latch().transport(session.latch().desktop.key(4, true, Modifiers::none).at(0));
    host.waitFor("the key", [&] { return host.isAnyKeyDown(); });

    viewer.model().endSession();
    host.waitFor("the session's end", [&] { return host.model().sessionCount() == 0 && !host.isAnyKeyDown(); });
}

// The viewer's user cancels after the host's user allowed it: the host must let go at once, not when it times out.
TEST_F(Viewing, ACancelAfterTheHostsAllowEndsTheHostsSessionAtOnce) {
    discover();
    viewer.model().pairDiscovered(viewer.model().hosts().at(0));
    host.waitFor("the prompt", [&] { return host.model().pairPrompt->has_value(); });
    // The viewer has not confirmed the code at this point, so only the host's side of the pairing
    // is settled.
    host.model().resolvePairPrompt(host.model().pairPrompt->value().id, PairRequestGate::Outcome::allowed);
    host.waitFor("the approval", [&] { return host.model().approvedDevices->devices().size() == 1; });
    // The session already counts on the host before the viewer confirms; without this check, the
    // wait for zero below could pass with nothing to end.
    ASSERT_EQ(host.model().sessionCount(), 1U);

    const auto cancelledAt = std::chrono::steady_clock::now();
    viewer.model().endSession();
    host.waitFor("the session's end", [&] { return host.model().sessionCount() == 0; });
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 1s);
}

// The host's user allows, but the keyring stays locked, as when its prompt is dismissed: neither user may think that
// the device was turned down, or that it is paired.
TEST(DesktopPairing, APairingThatCannotBeSavedIsSaidToBeSoOnBothSides) {
    FakeKeychain keychain;
    DesktopHost host({.width = 640, .height = 480}, &keychain);
    DesktopViewer viewer{host};
    host.useAvahi();
    viewer.model().startBrowsing();
    host.waitFor("the advertisement", [&] { return !viewer.model().hosts().empty(); });
    viewer.model().pairDiscovered(viewer.model().hosts().at(0));
    host.waitFor("the prompt", [&] { return host.model().pairPrompt->has_value(); });
    viewer.session().confirmPairCode();
    // Set only once the prompt is up, so that the write that fails is the one that follows the
    // allow and not an earlier one.
    keychain.writeFailure = Platform::KeychainError(Platform::KeychainError::Kind::locked, "The keyring is locked.");
    host.model().resolvePairPrompt(host.model().pairPrompt->value().id, PairRequestGate::Outcome::allowed);

    const ConnectFailure failure = viewer.waitUntil<Failed>().failure;
    const std::string told = failure.cause("Studio", Transport::lan, true, PlatformName::linux);
    EXPECT_EQ(told, "The computer couldn’t save this device, so pairing didn’t finish: The keyring is locked.");
    // The text shown after the session has ended must be the same as the cause, so the user reads
    // one explanation and not two.
    EXPECT_EQ(endedReason(failure, "Studio", true), told);
    EXPECT_EQ(failure.actions(Transport::lan, true, true).front(), ConnectAction::retry);
    // Neither side may keep half a pairing: the viewer has no record here, and the host has no
    // approved device below.
    EXPECT_TRUE(viewer.paired().empty());

    EXPECT_EQ(*host.model().lastError, "Couldn’t save Laptop: The keyring is locked.");
    EXPECT_TRUE(host.model().approvedDevices->devices().empty());
    host.waitFor("the session's end", [&] { return host.model().sessionCount() == 0; });
}

// A device that the host approved already pairs again by link, as after the viewer's user removed the computer, and
// the host cannot save it anew: the viewer must hear why, not flap in and out until its reconnection runs out.
TEST(DesktopPairing, ARepairingThatCannotBeSavedIsSaidToBeSoToAViewerTheHostKnows) {
    FakeKeychain keychain;
    DesktopHost host({.width = 640, .height = 480}, &keychain);
    DesktopViewer viewer{host};
    host.model().newPairingOffer();
    viewer.model().pair(PairingInvite::parse(host.model().pairingInvite().value().url()).value());
    viewer.waitUntil<Streaming>();
    const Base::UUID id = host.model().deviceID;
    viewer.model().endSession();
    host.waitFor("the session's end", [&] { return host.model().sessionCount() == 0; });
    // Removes the computer on the viewer only. The host goes on listing the device, which is the
    // state this test needs.
    viewer.model().unpair(id);

    // The first pairing has been saved by now, so only the second one meets the locked keyring.
    keychain.writeFailure = Platform::KeychainError(Platform::KeychainError::Kind::locked, "The keyring is locked.");
    host.model().newPairingOffer();
    viewer.model().pair(PairingInvite::parse(host.model().pairingInvite().value().url()).value());
    const ConnectFailure failure = viewer.waitUntil<Failed>().failure;
    EXPECT_EQ(failure.cause("Studio", Transport::lan, true, PlatformName::linux),
              "The computer couldn’t save this device, so pairing didn’t finish: The keyring is locked.")
        << failure.description();
    EXPECT_TRUE(viewer.paired().empty());
    EXPECT_EQ(*host.model().pairingError, "Couldn’t save Laptop: The keyring is locked.");
    // The failed save must not cost the device its earlier approval: the one entry is still there,
    // neither removed nor doubled.
    EXPECT_EQ(host.model().approvedDevices->devices().size(), 1U);
}

TEST_F(Viewing, APairingByLinkOutlastsARestartOfBoth) {
    paint(red);
    pairByLink();
    waitForColor(red);

    host.quit();
    // A host that quits in order says so, and the viewer fails with `Closed` at once instead of
    // trying to reconnect.
    EXPECT_EQ(viewer.waitUntil<Failed>().failure, ConnectFailure(Closed{}));
    viewer.restart();
    discover();
    paint(green);
    // The record comes from the restarted viewer, so it must have been stored, and connecting
    // takes no new offer or prompt.
    viewer.model().connect(viewer.paired().at(0));
    waitForColor(green);
    EXPECT_EQ(viewer.session().hostPlatform(), PlatformName::linux);
    EXPECT_EQ(*host.model().clientName, "Laptop");
}

TEST_F(Viewing, AHostThatStillListsAnUnpairedViewerCanBePairedAgain) {
    pairByCode();
    viewer.model().endSession();
    viewer.model().unpair(host.model().deviceID);

    // The host still knows this device, so a request by code is turned down, and the message has
    // to name the way out, which is the link used below.
    viewer.model().pairDiscovered(viewer.model().hosts().at(0));
    const ConnectFailure failure = viewer.waitUntil<Failed>().failure;
    EXPECT_TRUE(endedReason(failure, "Studio", true).ends_with("or pair with a link.")) << failure.description();
    EXPECT_TRUE(viewer.paired().empty());

    pairByLink();
    host.waitFor("the pairing", [&] { return !viewer.paired().empty(); });
    EXPECT_TRUE(viewer.paired().at(0).mainDisplay());
}

TEST_F(Viewing, TheWallpaperIsKeptUntilUnpairing) {
    const Platform::XConnection x(host.display.name());
    const xcb_pixmap_t background = screen.upload(Bitmap::filled(640, 480, green));
    // The root window's `_XROOTPMAP_ID` property is where X desktops publish the pixmap of their
    // wallpaper. It holds a single 32-bit id, hence the format 32 and the count 1.
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(), x.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1,
                        &background);
    // XCB buffers requests, so without this the host could look for the property before the server
    // has it.
    x.sync();
    host.model().answerWallpaperNotice(true);
    pairByLink();
    // Asks the viewer's model anew on each call, since the viewer is restarted twice below.
    const auto thumbnails = [&] { return *viewer.model().pairedHosts().thumbnails; };
    host.waitFor("the thumbnail", [&] { return !thumbnails().empty(); });

    viewer.restart();
    const Base::UUID id = host.model().deviceID;
    // The thumbnail need not match exactly, so the colour may be off by a small distance.
    EXPECT_LT(colorDistance(thumbnails().at(id).pixels.at(0), green), 12);
    viewer.model().unpair(id);
    // Restarting again shows that the removal reached the store and not just the running model.
    viewer.restart();
    EXPECT_TRUE(thumbnails().empty());
    EXPECT_TRUE(viewer.paired().empty());
}

TEST_F(Viewing, AHostWithAnotherKeyUUIDOrVersionIsRefused) {
    pairByLink();
    const auto failureWith = [&](const std::function<void(PairedHost&)>& alter) {
        // Only a copy is altered. The viewer's stored record stays good, so each call starts from
        // the same one.
        PairedHost record = viewer.paired().at(0);
        alter(record);
        viewer.model().connect(record);
        return viewer.waitUntil<Failed>().failure;
    };
    EXPECT_EQ(failureWith([](PairedHost& record) { record.id = Base::UUID::random(); }),
              ConnectFailure(Untrusted{HostPin::Violation::otherHostID}));

    // A bare node beside the host, which reports all that reaches it and speaks a version of the future.
    const auto other = GlissarkNet::GlissarkNode::bind(host.loop, host.interfaces, std::nullopt,
                                                       GlissarkNet::GlissarkNetwork::homeOnly());
    const std::string ticket = await(host.loop, other->ticket());
    const Base::UUID otherID = Base::UUID::random();
    int greetings = 0;
    const Base::TaskHandle serving = Base::spawn(host.loop, [&]() -> Base::Task<> {
        const auto connections = other->connections();
        std::shared_ptr<GlissarkNet::MessageChannel> channel;
        while (const auto next = co_await connections.next()) {
            // Held outside the loop so that the channel outlives its reply and stays open until
            // the next connection replaces it.
            channel = *next;
            // Counts only connections that deliver a message; one that closes before sending
            // anything is not a greeting.
            if (co_await channel->incoming().next()) {
                ++greetings;
                co_await channel->send(Messages::Hello{otherID, "Future", 19});
            }
        }
    });
    // The ticket leads to the bare node while the record still names the real host's key, so the
    // viewer must refuse before it says anything.
    EXPECT_EQ(failureWith([&](PairedHost& record) { record = {otherID, "", record.nodeID, ticket}; }),
              ConnectFailure(Untrusted{HostPin::Violation::otherNode}));
    // Now the key matches, so the viewer greets and fails on the version 19 in the reply.
    EXPECT_EQ(failureWith([&](PairedHost& record) { record = {otherID, "", other->nodeID(), ticket}; }),
              ConnectFailure(VersionMismatch{19}));
    // The one greeting is from the second attempt, which proves that the first sent nothing to the
    // wrong node.
    EXPECT_EQ(greetings, 1);
}

TEST_F(Viewing, ThePictureCatchesUpAfterACutOfThreeSeconds) {
    paint(red);
    pairByLink();
    waitForColor(red);
    {
        // The cut lasts as long as this object. Painting comes after it, so green can't slip
        // through beforehand.
        const Base::Hold cut = host.viewerNetwork.cut("eth0");
        paint(green);
        await(host.loop, Base::sleepFor(3s));
        // Makes sure the cut really held the new picture back; otherwise the wait for green would
        // prove nothing.
        EXPECT_TRUE(viewer.shows(red));
    }
    waitForColor(green);
    EXPECT_FALSE(host.log.contains("Connection failed"));
}

TEST_F(Viewing, ThePictureRecoversFromLostVideo) {
    pairByLink();
    {
        const Base::Hold loss = host.viewerNetwork.losePackets("eth0", 10);
        int number = 0;
        // The condition also paints: each check shows another frame of the film, so there is fresh
        // video to lose until at least three frames are gone.
        host.waitFor("lost frames", [&] {
            screen.show(Bitmap::film(640, 480, number++));
            return viewer.session().stats().lostFrames > 2;
        });
    }
    // The loss is over, and a single still change has to get through even though earlier frames
    // are missing.
    paint(green);
    waitForColor(green);
}

// It takes the five seconds of silence and the fifteen of reconnecting.
TEST_F(Viewing, AKilledHostEndsInAFailureFromWhichARetryRecovers) {
    pairByCode();
    {
        // To the viewer, a host whose last words are lost is one that was killed.
        const std::uint16_t port = host.model().node.get()->lanPort().value();
        // Drops what the host sends from its port, so its goodbye never arrives. The port is read
        // beforehand, while the node is still running.
        const Base::Hold gag = host.viewerNetwork.drop(fmt::format("udp sport {}", port));
        host.quit();
        // Waits inside the block, so the goodbye can't get through before the viewer has noticed
        // the silence.
        viewer.waitUntil<Reconnecting>();
    }
    const ConnectFailure failure = viewer.waitUntil<Failed>().failure;
    EXPECT_EQ(failure.actions(Transport::lan, true, false).front(), ConnectAction::retry) << failure.description();

    // Without this wait, `discover()` would be satisfied by the old advertisement and the retry
    // could go to a host that isn't there.
    host.waitFor("the advertisement's end", [&] { return viewer.model().hosts().empty(); });
    discover();
    paint(green);
    viewer.session().retry();
    waitForColor(green);
}

TEST_F(Viewing, ASessionStoppedAtAnyMomentLeavesNoConnectionBehind) {
    pairByLink();
    const PairedHost record = viewer.paired().at(0);
    // The cast is to a reference, so another kind of node would throw here instead of giving a
    // null gate.
    const auto& gate = dynamic_cast<GlissarkNet::GlissarkNode&>(**host.model().node).gate();

    // Each session lives for more turns of the loop than the last, until one has seen its picture.
    bool hasStreamed = false;
    // The steps grow slowly: 1, 2, 3 and so on to 8, then 10, 12, 14, 16, 19. Early stages of
    // connecting are thus tried nearly turn by turn, without a long session needing hundreds of
    // rounds.
    for (int turns = 1; !hasStreamed; turns += 1 + turns / 8) {
        ASSERT_LT(turns, 2000) << host.log.text();
        viewer.model().connect(record);
        for (int turn = 0; turn < turns; ++turn) {
            host.loop.runOnce(2ms);
        }
        hasStreamed = viewer.session().state().as<Streaming>() != nullptr;
        viewer.model().endSession();
        // Checked after every round, including the one that streamed, so a leftover is caught at
        // the moment that caused it and doesn't carry into the next.
        host.waitFor("the host to be alone", [&] { return host.model().sessionCount() == 0 && gate.slots().empty(); });
    }
}

} // namespace
} // namespace Testing
