/*
 * Runs a host on fakes, in manual time, against scripted viewers, and checks who is let in, what
 * they are sent and what outlasts a refusal. A viewer connects, says hello and then enters as an
 * approved device, pairs with the token of an invite, or asks for a prompt that the test answers
 * through the model. Expectations read both ends: the viewer's message history and the host's
 * model, node, log and fake devices. Nothing that waits on a timer or a posted task happens until
 * the executor is run, so the place of each `settle` and `advance` is part of what a test says.
 */
#include "HostTest.h"
#include "WimbraKit/Protocol/MessageCodec.h"

namespace Cavuno {
namespace {

using HostAdmission = HostTest;
using HostPairingFlow = HostTest;
using Outcome = PairRequestGate::Outcome;
using enum MessageType;

// Given to the fake keychain as its write failure. The text "refused" is what the tests look for
// at the end of what the user and the viewer are told.
const Platform::KeychainError refusal(Platform::KeychainError::Kind::failed, "refused");

TEST_F(HostAdmission, TheWelcomeComesInItsOrderAndNothingIsCapturedUnasked) {
    rig.setPermissions(true, false);
    rig.wallpapers.set(1, 0xFF336699);
    ScriptedViewer& viewer = rig.admit("Office iPad");
    // Two seconds give anything late the time to arrive. The exact list below would then show a
    // message too many, and an open count of 0 shows that time alone starts no capture.
    executor.advance(2s);

    EXPECT_THAT(viewer.history(), ElementsAre(hello, displayList, hostInfo, notice, wallpaper, clipboard));
    EXPECT_EQ(viewer.expect<Messages::Hello>(), (Messages::Hello{model().deviceID, "Studio", 18, Role::host}));
    EXPECT_EQ(viewer.expect<Messages::HostInfo>().info,
              (HostInfo{"Workstation 7", "Linux PC", 6, 1, 12, true, HostOS::windows}));
    EXPECT_EQ(rig.screen.openCount, 0);
    EXPECT_TRUE(rig.hostEnd(viewer).isAuthenticated());
    EXPECT_EQ(model().statusLine().text, "Sharing with Office iPad");
    EXPECT_TRUE(model().approvedDevices->devices().at(0).lastConnected);
}

TEST(HostNegotiation, AnOlderViewerGetsOnlyWhatItsVersionKnows) {
    // 13 is the lowest version let in here, 14, 15 and 18 each add something, and 17 and 40 check
    // the far sides. A viewer of version 17 agrees on 17, learns the OS and gets its mode switch,
    // but no clipboard; one of version 40 is brought down to 18.
    for (const std::uint16_t version : {13, 14, 15, 17, 18, 40}) {
        SCOPED_TRACE(version);
        FakeHost host;
        host.model().matchesClientResolution = true;
        // The host has to be willing to match the viewer and have a second mode to go to.
        // Otherwise the switch count would be 0 for any version and tell nothing.
        host.rig.displays.availableModes[1] = {makeMode(1920, 1080), makeMode(1280, 800)};
        ScriptedViewer& viewer = host.rig.connect(host.rig.approve());
        viewer.hello("Tablet", version);
        viewer.send(sampleMessage(videoRequest));
        viewer.watch(1);
        host.executor.advance(1s);
        viewer.send(Messages::Clipboard{"pasted"});

        // The type is spelled out because `version` is 16 bits wide and 18 is an int, from which
        // `std::min` can't deduce one type.
        EXPECT_EQ(viewer.expect<Messages::Hello>().protocolVersion, std::min<int>(version, 18));
        EXPECT_EQ(viewer.expect<Messages::HostInfo>().info.os.has_value(), version >= 14);
        EXPECT_EQ(host.rig.displays.switchCount, version >= 15 ? 1 : 0);
        // The two clipboard checks are the two directions: what the host sends to the viewer, and
        // whether the viewer's "pasted" reaches the host.
        EXPECT_EQ(viewer.take<Messages::Clipboard>().size(), version >= 18 ? 1U : 0U);
        EXPECT_EQ(host.rig.clipboard.contents.has_value(), version >= 18);
    }
}

TEST_F(HostAdmission, AViewerThatIsTooOldIsClosedWithoutDisplacingAnyone) {
    ScriptedViewer& current = rig.share("Current");
    // The device is approved, so that its version is the one thing that can count against it: 12
    // is just below the 13 that is still served.
    ScriptedViewer& ancient = rig.connect(rig.approve());
    ancient.hello("Ancient", 12);
    EXPECT_TRUE(ancient.isClosed());
    // `Each` also holds for an empty history. The old viewer may see a hello, from which it can
    // tell the versions apart, but nothing that an admitted viewer gets.
    EXPECT_THAT(ancient.history(), testing::Each(hello));
    EXPECT_EQ(*model().clientNodeID, current.nodeID());
}

TEST(HostGate, AStrangerMayStayOnlyWhileItHasAWayToPair) {
    const struct {
        const char* name;
        bool isApproved;
        // Empty means that no invite was ever made, which differs from one that has run out. The
        // ages 179 s and 180 s sit on both sides of the limit: at 180 s the invite no longer
        // counts.
        std::optional<Base::Duration> inviteAge;
        bool allowsRequests;
        Route route;
        bool passes;
    } cases[] = {
        {"approved", true, {}, false, Route::relay, true},
        {"invited", false, 179s, false, Route::relay, true},
        {"the invite expired", false, 180s, false, Route::relay, false},
        {"may ask", false, {}, true, Route::local, true},
        {"requests are off", false, {}, false, Route::local, false},
        {"direct but not local", false, {}, true, Route::internet, false},
    };
    for (const auto& scenario : cases) {
        FakeHost host;
        host.model().allowsLANPairRequests = scenario.allowsRequests;
        if (scenario.inviteAge) {
            host.model().newPairingOffer();
            host.executor.advance(*scenario.inviteAge);
        }
        // The viewer sends nothing, not even a hello, so the verdict falls on the connection
        // itself. A stranger without a valid invite stays only if requests are allowed and its
        // route is local.
        const ScriptedViewer& viewer = host.rig.connect(scenario.isApproved ? host.rig.approve() : "", scenario.route);
        EXPECT_EQ(viewer.isClosed(), !scenario.passes) << scenario.name;
        EXPECT_EQ(host.model().sessionCount(), scenario.passes ? 1U : 0U) << scenario.name;
    }
}

TEST(HostGate, NoMessageInAnyPhaseOfPairingGivesAStrangerAnything) {
    // Each function brings a fresh stranger one step further. "After its request" stops halfway,
    // with the request sent but no prompt up yet, which is a state of its own.
    const std::pair<const char*, std::function<void(ScriptedViewer&)>> phases[] = {
        {"before hello", [](ScriptedViewer&) {}},
        {"after hello", [](ScriptedViewer& stranger) { stranger.hello(); }},
        {"after its request",
         [](ScriptedViewer& stranger) {
             stranger.hello();
             stranger.send(sampleMessage(pairRequest));
         }},
        {"at the prompt",
         [](ScriptedViewer& stranger) {
             stranger.hello();
             stranger.requestPairing();
         }},
    };
    for (const auto& [phase, reach] : phases) {
        for (const MessageType type : allMessageTypes) {
            SCOPED_TRACE(std::string(name(type)) + " " + phase);
            FakeHost host;
            // An owner is sharing meanwhile, so there is a live screen and clipboard that could
            // leak to the stranger, and a session that it could displace.
            ScriptedViewer& owner = host.rig.share("Owner");
            // The open invite is what lets the stranger stay after connecting. Without a way to
            // pair, the gate would close it before it reached the phase under test.
            host.model().newPairingOffer();
            ScriptedViewer& stranger = host.rig.connect();
            reach(stranger);
            ASSERT_FALSE(stranger.isClosed());

            // Straight onto the stream, where even a frame that belongs in a datagram reaches the dispatch.
            host.rig.hostEnd(stranger).receiveBytes(MessageCodec::encode(sampleMessage(type)));
            // These changes on the host's side come after the message. If it had wrongly admitted
            // the stranger, a clipboard or a video frame would now turn up in its history.
            host.rig.clipboard.copy("secret");
            host.rig.screen.change();
            host.executor.advance(1s);

            const std::string_view step = phase;
            // Just the message that moves pairing on is borne. A hello is right before hello, but
            // a second one closes the stranger, and so does a second request.
            const bool isNextStep =
                (type == hello && step == "before hello") || (type == pairRequest && step == "after hello");
            EXPECT_EQ(stranger.isClosed(), !isNextStep);
            EXPECT_THAT(stranger.history(), testing::Each(pairNonce));
            EXPECT_FALSE(host.rig.hostEnd(stranger).isAuthenticated());
            EXPECT_THAT(host.rig.input.commands, IsEmpty());
            EXPECT_EQ(host.rig.inputSources.selected, FakeInputSources::us);
            EXPECT_EQ(host.rig.clipboard.contents, "secret");
            // The one capture is the owner's. A second would mean that the stranger's message had
            // opened the screen.
            EXPECT_EQ(host.rig.screen.openCount, 1);
            EXPECT_EQ(*host.model().clientNodeID, owner.nodeID());
        }
    }
}

TEST_F(HostAdmission, AForgottenDeviceIsCutOffAtOnceAndStaysOut) {
    ScriptedViewer& viewer = rig.share();
    // The bytes go straight to the host's end, and the executor doesn't run between them and the
    // forgetting. Text that was received but not yet handled must be dropped with the session, or
    // it would still be typed.
    rig.hostEnd(viewer).receiveBytes(MessageCodec::encode(Messages::Text{"already on its way"}));
    model().forget(viewer.nodeID());
    settle();
    EXPECT_TRUE(viewer.isClosed());
    EXPECT_THAT(rig.input.commands, IsEmpty());
    EXPECT_THAT(rig.node->approvedNodeIDs(), IsEmpty());

    // The host reads its approved devices again when it starts, so this also shows that the
    // forgetting was stored. The old node ID then doesn't even get a hello.
    rig.start();
    ScriptedViewer& again = rig.connect(viewer.nodeID());
    again.hello();
    again.send(Messages::SelectDisplay{1});
    EXPECT_TRUE(again.isClosed());
    EXPECT_THAT(again.history(), IsEmpty());
}

TEST_F(HostAdmission, AKeychainThatRefusesWritesKeepsNobodyOutAndNobodyIn) {
    // Approved before writes begin to fail, so the device is on the stored list. It must still get
    // in afterwards, since being admitted can't depend on a write.
    const std::string device = rig.approve();
    rig.keychain.writeFailure = refusal;
    ScriptedViewer& viewer = rig.connect(device);
    viewer.enter();

    std::optional<std::string> failure;
    // The error is reported, yet the session ends and the node drops the device all the same.
    // Trust is withdrawn first and doesn't wait for the keychain to agree.
    model().forget(device, [&](const std::string& why) { failure = why; });
    settle();
    EXPECT_THAT(failure, Optional(HasSubstr("refused")));
    EXPECT_TRUE(viewer.isClosed());
    EXPECT_THAT(rig.node->approvedNodeIDs(), IsEmpty());

    // The newcomer is told why, and given a moment to read it: it is neither greeted nor turned down without a word.
    ScriptedViewer& newcomer = rig.pairByLink("Laptop");
    EXPECT_THAT(newcomer.history(), ElementsAre(notice));
    EXPECT_THAT(newcomer.expect<Messages::Notice>().text, testing::EndsWith("so pairing didn’t finish: refused"));
    // A viewer goes on pinging while its user reads the notice. The ping must not cut that moment
    // short; the close comes by the clock, within the next second.
    newcomer.send(Messages::Ping{});
    settle();
    EXPECT_FALSE(newcomer.isClosed());
    executor.advance(1s);
    EXPECT_TRUE(newcomer.isClosed());
    EXPECT_THAT(*model().pairingError, Optional(StartsWith("Couldn’t save Laptop: ")));
    EXPECT_EQ(*model().lastError, *model().pairingError);
}

TEST_F(HostAdmission, AViewerNeverWaitsOnAKeyringPromptThatItCannotSee) {
    const std::string device = rig.approve();
    // Any call of this function fails the test, wherever it comes from. The viewer still has to
    // get in, so whatever would need a prompt has to be left undone on this path.
    rig.keychain.unlockPrompt = [] { ADD_FAILURE() << "the host asked for the keyring's password"; };
    rig.connect(device).enter();
    EXPECT_EQ(*model().clientNodeID, device);

    rig.keychain.unlockPrompt = nullptr;
    rig.connect(device).enter();
    // With no prompt in the way the visit is recorded. The date can be compared exactly because
    // manual time stands still between entering and this line.
    EXPECT_EQ(model().approvedDevices->devices().at(0).lastConnected, executor.date());
}

TEST_F(HostAdmission, AForgottenDeviceDoesNotWatchTheKeyringBeingUnlocked) {
    const ScriptedViewer& viewer = rig.share();
    std::vector<bool> wasCutOff;
    // Notes at the moment of the prompt whether the session is already over. One `true` in the
    // list means that there was a single prompt and that it came after the cut-off, so a user who
    // leaves the prompt standing doesn't leave the device connected.
    rig.keychain.unlockPrompt = [&] { wasCutOff.push_back(rig.hostEnd(viewer).hasEnded()); };
    model().forget(viewer.nodeID());
    settle();
    EXPECT_THAT(wasCutOff, ElementsAre(true));
}

TEST_F(HostAdmission, WhatADeviceHadAskedForStartsNoCaptureOnceItIsForgotten) {
    // The request is in a different stage each time.
    for (int rounds = 0; rounds < 6; ++rounds) {
        const ScriptedViewer& viewer = rig.admit();
        rig.hostEnd(viewer).receiveBytes(MessageCodec::encode(Messages::SelectDisplay{1}));
        std::optional<int> capturesBefore;
        // Lets `remaining` turns of the executor pass and then forgets the device: round 0 does so
        // at once, round 3 after three posts, each made by the one before. That way the forgetting
        // falls between different steps of starting the capture.
        std::function<void(int)> forgetAfter = [&](int remaining) {
            if (remaining > 0) {
                // `remaining` is copied because this call has returned by the time the post runs.
                // The other names are taken by reference and live until `settle` below has run the
                // posts.
                executor.post([&, remaining] { forgetAfter(remaining - 1); });
            } else {
                capturesBefore = rig.screen.openCount;
                model().forget(viewer.nodeID());
            }
        };
        forgetAfter(rounds);
        settle();
        // The count is taken just before the forgetting, so a capture that had already begun is
        // allowed for and a later one is not. Had the forgetting never run, the optional would be
        // empty and the comparison would fail.
        EXPECT_EQ(rig.screen.openCount, capturesBefore) << rounds;
    }
}

TEST_F(HostPairingFlow, ALinkPairsOneDeviceOnce) {
    model().pairingWindowAppeared();
    const PairingInvite invite = model().pairingInvite().value();
    ScriptedViewer& guesser = rig.connect();
    guesser.hello();
    guesser.pair("00000000000000000000000000000000");
    EXPECT_TRUE(guesser.isClosed());

    ScriptedViewer& viewer = rig.pairByLink("Laptop");
    EXPECT_THAT(viewer.history(), ElementsAre(hello, paired, displayList, hostInfo));
    // The ticket is that of the invite read before the wrong guess, so a bad token closes the
    // guesser but neither uses up nor replaces the invite.
    EXPECT_EQ(viewer.expect<Messages::Paired>().ticket, invite.ticket);
    EXPECT_THAT(rig.notifications.titles, ElementsAre("Laptop paired"));
    EXPECT_EQ(*model().lastPaired, "Laptop");
    EXPECT_EQ(*model().connectedWindowRequests, 0);

    ScriptedViewer& latecomer = rig.connect();
    latecomer.hello();
    // The token was copied before it was used. Once a device has paired with it, the same token
    // turns the next one away.
    latecomer.pair(invite.token);
    EXPECT_TRUE(latecomer.isClosed());
    EXPECT_THAT(rig.node->approvedNodeIDs(), ElementsAre(viewer.nodeID()));

    // Pairing again on an admitted session only renews the ticket.
    model().newPairingOffer();
    viewer.pair(model().pairingInvite()->token);
    EXPECT_THAT(viewer.history(), ElementsAre(hello, paired, displayList, hostInfo, paired));
}

TEST_F(HostPairingFlow, APeersWordsCannotForgeALineAnywhere) {
    // The line break would start a log line of the peer's own making, and U+202E would turn round
    // the text that follows it on the screen. The cleaned name is compared with each place that
    // shows it, so that none of them uses the raw one.
    ScriptedViewer& viewer = rig.pairByLink("Tablet\n2026-01-01T00:00:00.000Z forged\u202E");
    const std::string stored = model().approvedDevices->devices().at(0).name;
    EXPECT_THAT(stored, AllOf(StartsWith("Tablet"), Not(HasSubstr("\n")), Not(HasSubstr("\u202E"))));
    EXPECT_EQ(*model().clientName, stored);
    EXPECT_THAT(rig.notifications.titles, ElementsAre(stored + " paired"));

    rig.hostEnd(viewer).fail("closed by peer\nforged");
    settle();
    EXPECT_THAT(rig.fileLogText(), AllOf(HasSubstr("session ended: closed by peer"), Not(HasSubstr("\nforged"))));

    const ScriptedViewer& nameless = rig.pairByLink(" \n");
    // Nothing is left of a name made of blanks, so the first ten characters of the node ID take
    // its place.
    EXPECT_EQ(*model().lastPaired, nameless.nodeID().substr(0, 10));
}

TEST_F(HostPairingFlow, AnAllowedCodePairsAndOnlyTheFirstDeviceOpensTheWindow) {
    for (const char* device : {"First", "Second"}) {
        ScriptedViewer& viewer = rig.connect();
        viewer.hello(device);
        const std::string code = viewer.requestPairing();
        const PairPrompt prompt = model().pairPrompt->value();
        EXPECT_EQ(prompt, (PairPrompt{prompt.id, device, code, false}));
        EXPECT_TRUE(rig.hostEnd(viewer).isHeld());

        // One prompt at a time: a second request is refused while this one waits, and the log
        // gives the reason as "busy".
        EXPECT_THROW(rig.requestPairing("Meanwhile"), std::runtime_error);
        // An answer counts for the prompt whose ID it carries. A late click on an earlier prompt
        // therefore can't let in the device that is asking now.
        model().resolvePairPrompt(Base::UUID::random(), Outcome::allowed);
        EXPECT_EQ(*model().pairPrompt, prompt);

        model().resolvePairPrompt(prompt.id, Outcome::allowed);
        settle();
        EXPECT_THAT(viewer.history(), ElementsAre(pairNonce, hello, paired, displayList, hostInfo));
        // Still 1 after the second device: "First" raises the count from 0 to 1 and "Second"
        // leaves it there.
        EXPECT_EQ(*model().connectedWindowRequests, 1);
    }
    EXPECT_THAT(rig.fileLogText(), HasSubstr("pairing request refused: busy"));

    // That window shows the success; the next one invites.
    model().pairingWindowAppeared();
    EXPECT_EQ(model().pairingInvite(), std::nullopt);
    model().cancelPairing();
    model().pairingWindowAppeared();
    EXPECT_NE(model().pairingInvite(), std::nullopt);
}

TEST(HostPrompt, HoweverItEndsUnallowedTheStrangerIsClosedAndTheGateIsFree) {
    const std::pair<const char*, std::function<void(FakeHost&, ScriptedViewer&)>> endings[] = {
        {"denied", [](FakeHost& host,
                      auto&) { host.model().resolvePairPrompt(host.model().pairPrompt.get()->id, Outcome::denied); }},
        {"expired", [](FakeHost& host, auto&) { host.executor.advance(60s); }},
        {"withdrawn", [](FakeHost&, ScriptedViewer& stranger) { stranger.close(); }},
        {"allowed after the stranger went without a word",
         [](FakeHost& host, ScriptedViewer& stranger) {
             host.rig.hostEnd(stranger).losePeer();
             host.model().resolvePairPrompt(host.model().pairPrompt.get()->id, Outcome::allowed);
         }},
        {"allowed just after requests were turned off",
         [](FakeHost& host, auto&) {
             // The three steps run without a turn of the executor between them, so the answer
             // itself has to look at the setting again. It is turned back on because the next
             // prompt below needs it.
             host.model().allowsLANPairRequests = false;
             host.model().resolvePairPrompt(host.model().pairPrompt.get()->id, Outcome::allowed);
             host.model().allowsLANPairRequests = true;
         }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        FakeHost host;
        ScriptedViewer& stranger = host.rig.requestPairing();
        end(host, stranger);
        host.settle();
        EXPECT_TRUE(stranger.isClosed());
        EXPECT_EQ(*host.model().pairPrompt, std::nullopt);
        EXPECT_THAT(host.model().approvedDevices->devices(), IsEmpty());

        // The next prompt has its own full minute.
        host.executor.advance(30s);
        host.rig.requestPairing("Next");
        // After a denial at 0 s the next prompt comes at 30 s and is looked at when 89 s have
        // passed. A timer left over from the first would strike at 60 s and take the wrong prompt
        // down.
        host.executor.advance(59s);
        EXPECT_EQ(host.model().pairPrompt->value().name, "Next");
    }
}

TEST_F(HostPairingFlow, AnAllowForADeviceThatWentWithoutAWordSavesNothingAndSaysSo) {
    ScriptedViewer& viewer = rig.requestPairing("Laptop");
    // The peer is gone but the prompt still stands, so the user can answer for a device that is no
    // longer there.
    rig.hostEnd(viewer).losePeer();
    model().resolvePairPrompt(model().pairPrompt.get()->id, Outcome::allowed);
    settle();

    EXPECT_TRUE(viewer.isClosed());
    EXPECT_THAT(viewer.history(), ElementsAre(pairNonce));
    EXPECT_THAT(model().approvedDevices->devices(), IsEmpty());
    EXPECT_THAT(rig.node->approvedNodeIDs(), IsEmpty());
    const std::string told = "Laptop went away before it was allowed, so nothing was saved. It can ask to pair again.";
    EXPECT_THAT(rig.notifications.titles, ElementsAre(told));
    EXPECT_THAT(*model().lastError, Optional(told));
    EXPECT_THAT(rig.fileLogText(), HasSubstr("pairing request allowed after the device went away"));

    // It pairs afresh when it comes back.
    ScriptedViewer& again = rig.requestPairing("Laptop");
    model().resolvePairPrompt(model().pairPrompt.get()->id, Outcome::allowed);
    settle();
    EXPECT_THAT(again.history(), ElementsAre(pairNonce, hello, paired, displayList, hostInfo));
}

// What the panel says of a device that went away before it was allowed is over once that device has paired, by either
// way, or has been forgotten; another device's pairing leaves it.
TEST_F(HostPairingFlow, WhatIsSaidOfADeviceThatWentAwayLastsOnlyUntilItPairsOrIsForgotten) {
    const std::string told = "Laptop went away before it was allowed, so nothing was saved. It can ask to pair again.";
    const struct {
        const char* name;
        std::function<void(FakeHost&, const std::string& nodeID)> settle;
    } endings[] = {
        {"paired by request",
         [](FakeHost& host, const std::string& nodeID) {
             ScriptedViewer& again = host.rig.connect(nodeID);
             again.hello("Laptop");
             again.requestPairing();
             host.model().resolvePairPrompt(host.model().pairPrompt.get()->id, Outcome::allowed);
         }},
        {"paired by link",
         [](FakeHost& host, const std::string& nodeID) {
             host.model().newPairingOffer();
             host.settle();
             ScriptedViewer& again = host.rig.connect(nodeID);
             again.hello("Laptop");
             again.pair(host.model().pairingInvite()->token);
         }},
        {"listed without pairing, as by reading the list again, then forgotten",
         [](FakeHost& host, const std::string& nodeID) {
             // Puts the device on the list without a pairing, so that it is the forgetting that
             // has to clear the message.
             host.model().approvedDevices.change(
                 [&](ApprovedDevices& devices) { devices.approve({nodeID, "Laptop"}); });
             host.model().forget(nodeID);
         }},
    };
    for (const auto& [name, settle] : endings) {
        SCOPED_TRACE(name);
        FakeHost host;
        ScriptedViewer& viewer = host.rig.requestPairing("Laptop");
        host.rig.hostEnd(viewer).losePeer();
        host.model().resolvePairPrompt(host.model().pairPrompt.get()->id, Outcome::allowed);
        host.settle();
        ASSERT_THAT(*host.model().lastError, Optional(told));
        // The display list comes after the pairing is confirmed, so waiting for it makes sure that
        // Phone's pairing is complete before the message is looked at.
        host.rig.pairByLink("Phone").expect<Messages::DisplayList>();
        EXPECT_THAT(*host.model().lastError, Optional(told)) << "Phone is another device";

        settle(host, viewer.nodeID());
        host.settle();
        EXPECT_EQ(*host.model().lastError, std::nullopt);
    }
}

TEST_F(HostPairingFlow, OnlyPromptsCountTowardsThePauseOfRequests) {
    for (int round = 0; round < 3; ++round) {
        ScriptedViewer& abandoner = rig.connect();
        abandoner.hello();
        // The request is given up before a prompt appears. If these three counted, the pause would
        // already refuse the prompts in the next loop, where `requestPairing` would throw.
        abandoner.send(sampleMessage(pairRequest));
        abandoner.close();
    }
    for (int round = 0; round < 3; ++round) {
        rig.requestPairing().close();
    }
    EXPECT_THROW(rig.requestPairing(), std::runtime_error);

    executor.advance(PairRequestGate::pauseDuration);
    rig.requestPairing();
    // After three prompts that came to nothing, the next one also offers to turn requests off.
    EXPECT_TRUE(model().pairPrompt->value().offersDisable);
}

} // namespace
} // namespace Cavuno
