/*
 * Plays a scripted host against a viewer's session on a hand-driven clock, then compares what
 * reached the host, the session's state and the failure text. Most tests come up through connect()
 * or stream() from the shared fixture, which fixes the order: answer, greet, admit, first frame.
 * Reading host.received() also empties it, so each comparison covers only what was sent since the
 * one before, with pings left out. Time moves only through executor.advance(), which lets
 * deadlines be checked to the nanosecond; decoded pictures are awaited separately. The latency
 * meter is tested at the end without a session, on plain numbers.
 */
#include "ViewerTest.h"
#include "support/Await.h"

namespace Cavuno {
namespace {

using Handshake = ViewerTest;

TEST_F(Handshake, TheViewerSaysEachThingInItsTurn) {
    // The main display is listed second, so the later SelectDisplay{5} shows that the viewer does
    // not simply take the first entry.
    host.displays = {{4, "Side", 800, 600}, {5, "Main", 1280, 720, 1, true}};
    connect();
    host.answer();
    const Sent opening = host.received();
    ASSERT_EQ(opening.size(), 1U);
    // The device ID is not known beforehand, so it is copied from the message into the expectation
    // and then checked against the keychain entry.
    const auto& hello = std::get<Messages::Hello>(opening[0]);
    EXPECT_EQ(hello, (Messages::Hello{hello.deviceID, "Laptop", 18, Role::client}));
    EXPECT_EQ(rig.keychain.items.at({"llc.hollbet.wimbra.host", "clientDeviceID"}),
              Base::toBytes(hello.deviceID.text()));

    // The stored record still has the earlier name; the new one can reach the session only through
    // the greeting.
    host.name = "Renamed";
    host.greet();
    // A second greeting must not lead to a second video request, hence the single message expected
    // below.
    host.greet();
    EXPECT_EQ(host.received(),
              Sent{(Messages::VideoRequest{{VideoCodecs::all, 1920, 1080, VideoQuality::balanced, 60}})});
    EXPECT_EQ(session().hostName(), "Renamed");

    host.admit();
    EXPECT_EQ(host.received(),
              (Sent{Messages::AudioRoute{AudioRoute::iPad}, Messages::SelectDisplay{5}, Messages::RequestKeyframe{}}));
    EXPECT_EQ(session().videoSize(), (Base::Size{1280, 720}));
    EXPECT_EQ(session().hostPlatform(), PlatformName::linux);

    // Dropped rather than queued: once streaming has begun, the host receives only "now".
    session().send(Messages::Text{"too early"});
    // Two frames that must not start the stream: a keyframe of display 4 while 5 is selected, then
    // a frame of display 5 that is no keyframe. Only a keyframe of the selected display does.
    host.sendFrame(true, 7, 4);
    host.sendFrame(false, 7, 5);
    EXPECT_TRUE(is<Connecting>());
    host.sendFrame(true, 9, 5);
    EXPECT_TRUE(is<Streaming>());
    EXPECT_TRUE(rig.awaitPicture(9));
    session().send(Messages::Text{"now"});
    EXPECT_EQ(host.received(), Sent{Messages::Text{"now"}});
}

TEST_F(Handshake, AHostIsAskedOnlyForWhatItUnderstandsAndTheViewerDecodes) {
    // With neither HEVC nor 4:4:4 chroma to decode, the text quality set below cannot be asked
    // for; the request to version 17 falls back to balanced.
    rig.videoDecoding.hasHEVC = rig.videoDecoding.hasChroma444 = false;
    InputSettings settings;
    settings.videoQuality = VideoQuality::text;
    rig.preferences.setSettings(settings);
    // The request grows with the host's version: 14 gets none, 16 gets codecs and size, 17 gets
    // quality and frame rate as well.
    const std::pair<std::uint16_t, Sent> cases[] = {
        {14, {}},
        {16, {Messages::VideoRequest{{VideoCodecs::h264, 1920, 1080}}}},
        {17, {Messages::VideoRequest{{VideoCodecs::h264, 1920, 1080, VideoQuality::balanced, 60}}}},
    };
    for (const auto& [version, expected] : cases) {
        connect();
        host.answer();
        // Takes the viewer's hello out of the way, so that only the reaction to the greeting is
        // compared.
        host.received();
        host.version = version;
        host.greet();
        EXPECT_EQ(host.received(), expected) << version;
    }
}

TEST_F(Handshake, TheDeviceIDSurvivesRestartsEvenWithoutAKeychain) {
    // Each call is one restart: the program quits, connects anew and shows its ID in the first
    // message.
    const auto deviceID = [&] {
        rig.quit();
        model().connect(host.record());
        host.answer();
        return std::get<Messages::Hello>(host.received().at(0)).deviceID;
    };
    // While the keychain is locked the ID has to be kept elsewhere, or the second start would make
    // up a new one.
    rig.keychain.failure.emplace(Platform::KeychainError::Kind::locked, "locked");
    const Base::UUID first = deviceID();
    EXPECT_EQ(deviceID(), first);
    rig.keychain.failure.reset();
    EXPECT_EQ(deviceID(), first);
    // Once the keychain works, the ID is gone from the defaults, so the last restart cannot have
    // read it there.
    EXPECT_FALSE(rig.defaults.value("clientDeviceID"));
    EXPECT_EQ(deviceID(), first);
}

TEST_F(Handshake, AHostWithAnotherKeyGetsNoHello) {
    connect();
    // Changed after the dial went out, so the viewer expects the key in the record and meets
    // another.
    host.nodeID = Testing::makeNodeID();
    host.answer();
    EXPECT_EQ(failure(), "untrusted(otherNode) at reach");
    // Pings are included here, as not even one may go to a host with the wrong key.
    EXPECT_EQ(host.receivedWithPings(), Sent{});
    EXPECT_FALSE(host.isConnected());
}

TEST_F(Handshake, AnotherUUIDOrAnUnsupportedVersionIsRefused) {
    // The viewer itself speaks version 18 and accepts 14 in the test above, so 12 and 19 lie on
    // either side of what it takes. The first case has a good version and a wrong host ID.
    const std::pair<Messages::Hello, std::string> cases[] = {
        {{Base::UUID::random(), "", 18}, "untrusted(otherHostID) at secure"},
        {{host.id, "", 12}, "versionMismatch(12) at secure"},
        {{host.id, "", 19}, "versionMismatch(19) at secure"},
    };
    for (const auto& [hello, expected] : cases) {
        connect();
        host.answer();
        // Sent directly instead of through greet(), so that the ID and version can be chosen. The
        // display list that follows must be ignored, because the hello before it was refused.
        host.ends.host->sendNow(hello);
        host.send(Messages::DisplayList{host.displays});
        EXPECT_EQ(failure(), expected);
        EXPECT_TRUE(session().displays().empty());
        EXPECT_FALSE(host.isConnected());
    }
}

TEST_F(Handshake, NothingCountsBeforeThatConnectionsHello) {
    model().pair(host.invite());
    host.answer();
    // Pairing and admission both arrive ahead of the hello and must leave no trace, neither a
    // stored host nor an admitted session.
    host.sendPaired();
    host.admit();
    EXPECT_TRUE(paired().empty());
    EXPECT_FALSE(session().isAdmitted());

    host.greet();
    host.admit();
    host.sendFrame();
    ASSERT_TRUE(is<Streaming>());

    host.drop();
    // Half a second is the first reconnection pause, so the viewer has just dialled again. The
    // hello of the lost connection does not count for the new one: admission and a frame alone
    // leave it reconnecting.
    executor.advance(500ms);
    host.answer();
    host.admit();
    host.sendFrame();
    EXPECT_TRUE(is<Reconnecting>());
}

// The same ending is named by the step it hits: a close after the answer means a refusal when
// connecting but a bad code when pairing, while a drop is a loss. None of them starts the
// reconnection series.
TEST_F(Handshake, AConnectionThatWasNeverAdmittedIsNotDialledAgain) {
    connect();
    host.failDial("down");
    EXPECT_EQ(failure(), "unreachable(\"down\") at reach");

    session().retry();
    host.answer();
    host.close();
    EXPECT_EQ(failure(), "refused at secure");

    session().retry();
    host.answer();
    host.drop();
    EXPECT_EQ(failure(), "lost(\"connection lost\") at secure");

    model().pair(host.invite());
    host.answer();
    host.close();
    EXPECT_EQ(failure(), "badCode at secure");

    executor.advance(1min);
    // One connect, two retries and one pairing make four dials; the idle minute has added none.
    EXPECT_EQ(rig.node->dials.size(), 4U);
}

/// Each step of a first connection with its time limit, and the way to get there.
struct Steps : ViewerTest {
    // The limit counts from the moment `arrange` returns, so `arrange` must not move the clock
    // after the step has begun. `timeout` is compared with the text from failure().
    struct Step {
        std::string timeout;
        Base::Duration limit;
        std::function<void()> arrange;
    };

    void greet() {
        host.answer();
        host.greet();
    }

    // Order matters, as the entries run on one rig. The first expects 10 s for a host that is not
    // advertised, whereas requestPairing() and the last entry advertise it, and a host known to be
    // nearby gets only 6 s. The secure step allows 4 s for the host's hello and 10 s for admission
    // after it; approval allows 10 s until the code is shown and 70 s from then on.
    const std::vector<Step> steps{
        {"timeout(reach) at reach", 10s, [this] { connect(); }},
        {"timeout(secure) at secure", 4s, [this] { connect(), host.answer(); }},
        {"timeout(secure) at secure", 10s, [this] { connect(), greet(); }},
        {"timeout(video) at video", 5s, [this] { connect(), greet(), host.admit(); }},
        {"timeout(approve) at approve", 10s, [this] { model().pair(host.invite()), greet(); }},
        {"timeout(approve) at approve", 70s, [this] { requestPairing(); }},
        {"timeout(reach) at reach", 6s, [this] { rig.advertise({host.service()}), connect(); }},
    };
};

TEST_F(Steps, EachRunsOutExactlyAtItsDeadline) {
    for (const Step& step : steps) {
        step.arrange();
        // One nanosecond short of the limit the step must still be running; the next one must end
        // it.
        executor.advance(step.limit - 1ns);
        EXPECT_TRUE(is<Connecting>()) << step.timeout;
        executor.advance(1ns);
        EXPECT_EQ(failure(), step.timeout);
        EXPECT_EQ(session().failedAt(), executor.date());
        EXPECT_FALSE(host.isConnected());
    }
}

// Runs 3 endings, with and without a held session, over 9 stages: the seven steps plus streaming
// and reconnecting, 54 rounds in all.
TEST_F(Steps, StoppingReplacingOrQuittingAtAnyOfThemLeavesNothingRunning) {
    Testing::ScriptedHost other = rig.makeHost("Other");
    const std::function<void()> endings[] = {
        [&] { model().endSession(); },
        [&] { model().connect(other.record()); },
        [&] { rig.quit(); },
    };
    std::vector<Step> stages = steps;
    stages.push_back({.arrange = [&] { stream(); }});
    stages.push_back({.arrange = [&] { stream(), host.drop(); }});

    for (const auto& end : endings) {
        for (const bool isHeldByAWindow : {false, true}) {
            for (const Step& stage : stages) {
                stage.arrange();
                // Keeps the ended session alive, as a window would, so that late changes to its
                // state can be seen. Without it the session may be gone, and leftover callbacks
                // would have to cope with that.
                const auto held = isHeldByAWindow ? model().session() : nullptr;
                const SessionState state = session().state();
                // Copied out before the ending, because it is called afterwards, as a network
                // thread's late report would be.
                const auto reportLoss = rig.node->dials.back().onFrameLoss;

                end();
                EXPECT_FALSE(host.isConnected());
                // Connecting to the other host dials too. That dial must be made before the count
                // is taken, or it would look like a leftover.
                executor.runUntilIdle();
                const std::size_t dialCount = rig.node->dials.size();
                reportLoss(1);
                // Longer than the longest step, 70 s, and the 15 s reconnection series, so any
                // timer left behind would fire.
                executor.advance(2min);
                EXPECT_EQ(rig.node->dials.size(), dialCount);
                EXPECT_TRUE(!held || held->state() == state);
            }
        }
    }
}

TEST_F(Handshake, AConnectionThatArrivesAfterTheStopIsClosed) {
    connect();
    auto ends = Testing::FakeNode::answer(rig.node->dials.at(0));
    // The test gives up its own hold on the viewer's end and the dial, so that neither keeps the
    // connection open.
    ends.viewer.reset();
    rig.node->dials.clear();
    model().endSession();
    // Only now does the viewer handle the answer, after the stop. It must close the connection
    // without sending a hello.
    executor.runUntilIdle();
    EXPECT_TRUE(ends.host->hasEnded());
    EXPECT_EQ(ends.host->incoming().size(), 0U);
}

using Reconnection = ViewerTest;

TEST_F(Reconnection, PausesDoubleAndTheSeriesEndsAfterFifteenSeconds) {
    stream();
    host.drop();
    const Base::Instant dropped = executor.now();

    int attempt = 1;
    // The pauses add up to 7.5 s of the 15 s allowed. Before each attempt the dial count equals
    // the attempt's number, as the original connection counts as one.
    for (const auto pause : {500ms, 1000ms, 2000ms, 4000ms}) {
        executor.advance(pause - 1ns);
        EXPECT_EQ(session().state(), SessionState(Reconnecting{attempt, dropped}));
        EXPECT_EQ(std::ssize(rig.node->dials), attempt);
        executor.advance(1ns);
        host.failDial("attempt " + std::to_string(attempt++));
    }
    // The next pause would be 8 s, but only 7.5 s remain, so the limit ends the series first and
    // the last attempt's error is reported.
    executor.advance(7500ms - 1ns);
    EXPECT_TRUE(is<Reconnecting>());
    executor.advance(1ns);
    EXPECT_EQ(failure(), "unreachable(\"attempt 4\") at reach");

    executor.advance(1min);
    EXPECT_EQ(rig.node->dials.size(), 5U);
    // A retry by hand starts no new series: its first failed dial is final.
    session().retry();
    host.failDial("again");
    EXPECT_EQ(failure(), "unreachable(\"again\") at reach");
}

TEST_F(Reconnection, ReadmissionResumesTheSameDisplayAndStartsTheScheduleAfresh) {
    host.displays.push_back({2, "Second", 800, 600});
    stream();
    session().select(2);
    host.drop();
    executor.advance(500ms);
    host.answer();
    // A close before readmission does not end the series, unlike on a first connection; the next
    // attempt follows after the 1 s pause.
    host.close();
    EXPECT_TRUE(log.contains("closed while reconnecting"));

    executor.advance(1s);
    host.answer();
    host.greet();
    host.admit();
    // Admission alone resumes streaming here, with no new keyframe needed first.
    EXPECT_TRUE(is<Streaming>());
    const Sent again = host.received();
    // Hello, video request, audio route, display, keyframe request: the messages of this
    // connection only.
    ASSERT_EQ(again.size(), 5U);
    EXPECT_EQ(again[3], Message(Messages::SelectDisplay{2}));

    // Outlasts the old series' 15 s limit, yet stays under the 20 s after which a silent host is
    // given up.
    executor.advance(15s);
    ASSERT_TRUE(is<Streaming>());
    host.drop();
    EXPECT_EQ(session().state(), SessionState(Reconnecting{1, executor.now()}));
}

TEST_F(Reconnection, AHostThatEndsTheSessionOnPurposeIsNotDialledAgain) {
    stream();
    host.send(Messages::Notice{"Sharing stopped"});
    session().send(Messages::Text{"crosses the close on its way"});
    host.close();
    EXPECT_EQ(failure(), "closed at reach");
    EXPECT_EQ(session().notice(), "Sharing stopped");

    session().retry();
    host.stream();
    EXPECT_EQ(session().notice(), "");
    host.send(Messages::ControlTakenOver{"Tablet"});
    executor.advance(1min);
    EXPECT_EQ(failure(), "takenOver(by: \"Tablet\") at reach");

    session().stop();
    session().retry();
    executor.runUntilIdle();
    // Only the first connection and the first retry have dialled; a retry after stop() does
    // nothing.
    EXPECT_EQ(rig.node->dials.size(), 2U);
}

TEST_F(Reconnection, ASilentHostIsGivenUpInBoundedTime) {
    stream();
    executor.advance(20s);
    EXPECT_TRUE(is<Streaming>());
    // Silence of 20 s is noticed by the following second. No redial is answered or refused after
    // that, so the final failure still names the original loss.
    executor.advance(1s);
    EXPECT_TRUE(is<Reconnecting>());
    executor.advance(15s);
    EXPECT_EQ(failure(), "lost(\"no data for 20 seconds\") at reach");
}

TEST_F(Reconnection, AFailedSendEndsTheConnectionAsLost) {
    stream();
    session().send(Messages::Text{std::string(70'000, 'x')});
    executor.runUntilIdle();
    EXPECT_TRUE(is<Reconnecting>());
}

TEST_F(Reconnection, AHostThatPingsAndReadsNothingCannotFillTheMemory) {
    stream();
    // While the viewer's sending is stalled, the reply to each ping piles up. The viewer must cut
    // the connection at some limit, which ends the loop early.
    const Base::Hold deafness = host.ends.viewer->stall();
    for (std::uint64_t nonce = 0; nonce < 70'000 && host.isConnected(); ++nonce) {
        host.send(Messages::Ping{nonce});
    }
    EXPECT_TRUE(is<Reconnecting>());
    EXPECT_TRUE(log.contains("the host has stopped reading"));
}

using LiveSession = ViewerTest;

const Sent keyframeRequest{Messages::RequestKeyframe{}};

TEST_F(LiveSession, LostVideoAsksForAKeyframeAtMostEveryHalfSecondAndRecovers) {
    stream();
    ASSERT_TRUE(rig.awaitPicture(1));
    // Loses one frame entirely, then delivers the next, whose arrival reveals the gap.
    const auto loseAFrame = [&] {
        host.ends.host->losesDatagram = [](Base::ByteView) { return true; };
        host.sendFrame(false, 2);
        host.ends.host->losesDatagram = nullptr;
        host.sendFrame(false, 3);
        return host.received();
    };
    EXPECT_EQ(loseAFrame(), keyframeRequest);
    // Exactly 500 ms after a request is still too soon; 501 ms is enough. With that request at 501
    // ms, the tick at 1000 ms comes only 499 ms later and stays quiet, and the one at 2000 ms
    // asks.
    executor.advance(500ms);
    EXPECT_EQ(loseAFrame(), Sent{});
    executor.advance(1ms);
    EXPECT_EQ(loseAFrame(), keyframeRequest);

    // The ticker asks again at the second second; the first is too soon after the last request.
    executor.advance(1499ms);
    EXPECT_EQ(host.received(), keyframeRequest);
    // All three losses fell into the first second, so the total keeps them while the figure for
    // the latest second is zero.
    EXPECT_EQ(session().stats().lostFrames, 3);
    EXPECT_EQ(session().stats().recentlyLostFrames, 0);

    host.sendFrame(true, 4);
    EXPECT_TRUE(rig.awaitPicture(4));
    // Only pictures 1 and 4 were decoded; frames that arrive after a gap are held back until a
    // keyframe.
    EXPECT_EQ(rig.videoDecoding.decodedCount, 2);
    executor.advance(3s);
    EXPECT_EQ(host.received(), Sent{});
}

TEST_F(LiveSession, AfterAnInterruptionAStillScreenIsAskedForAgain) {
    stream();
    // One pong marks the start of the silence and another its end. The viewer then gives video a
    // second to go on before it asks for a keyframe; 1.2 s is too short to count as an
    // interruption.
    const auto afterSilence = [&](Base::Duration silence, bool doesVideoGoOn) {
        host.send(Messages::Pong{});
        executor.advance(silence);
        host.send(Messages::Pong{});
        if (doesVideoGoOn) {
            host.sendFrame(false);
        }
        executor.advance(1s);
        return host.received();
    };
    EXPECT_EQ(afterSilence(1200ms, false), Sent{});
    EXPECT_EQ(afterSilence(3s, true), Sent{});
    EXPECT_EQ(afterSilence(3s, false), keyframeRequest);
}

TEST_F(LiveSession, SoundAloneKeepsTheConnectionAndEndsASilence) {
    stream();
    // 250 frames at 100 ms make 25 s, beyond the 20 s limit for silence.
    for (std::uint32_t sequence = 0; sequence < 250; ++sequence) {
        host.send(Messages::AudioFrame{{sequence}, {50}});
        executor.advance(100ms);
    }
    EXPECT_TRUE(is<Streaming>()) << failure();
    host.send(Messages::Pong{});
    executor.advance(1s);
    EXPECT_EQ(host.received(), Sent{});

    // With the second before it, this makes 3.5 s since the last pong, and here a sound frame ends
    // the silence.
    executor.advance(2500ms);
    host.send(Messages::AudioFrame{{250}, {50}});
    executor.advance(1s);
    EXPECT_EQ(host.received(), keyframeRequest);
}

TEST_F(LiveSession, AFrameThatCannotBeDecodedAsksForAKeyframeAtOnce) {
    stream();
    host.sendFrame(false, Testing::corruptShade);
    // Decoding does not follow the manual clock, so its failure has to be awaited.
    ASSERT_TRUE(Testing::eventually([&] { return session().displayLayer().failure().has_value(); }));
    host.sendFrame(false, 2);
    EXPECT_EQ(host.received(), keyframeRequest);
    host.sendFrame(true, 3);
    EXPECT_TRUE(rig.awaitPicture(3));
}

TEST_F(LiveSession, AnUndecodableLastFrameDoesNotLeaveAStillScreenStale) {
    stream();
    host.sendFrame(false, Testing::corruptShade);
    ASSERT_TRUE(Testing::eventually([&] { return session().displayLayer().failure().has_value(); }));
    // No further frame comes to reveal the failure, so the once-a-second check has to find it.
    executor.advance(1s);
    EXPECT_EQ(host.received(), keyframeRequest);
    host.sendFrame(true, 3);
    EXPECT_TRUE(rig.awaitPicture(3));
}

TEST_F(LiveSession, ARepeatedDisplayListReleasesHeldKeysBeforeForgettingThem) {
    stream();
    constexpr std::uint16_t keyA = 4;
    ModifierLatch& latch = session().latch();
    // Presses the key through the latch, so that the session knows it as held. The release must
    // reach the host before the new selection, or the key would stay down there.
    latch.transport(latch.desktop.key(keyA, true, Modifiers::none).at(0));
    host.send(Messages::DisplayList{host.displays});
    EXPECT_EQ(host.received(), (Sent{Messages::Key{keyA, true}, Messages::Key{keyA, false}, Messages::SelectDisplay{1},
                                     Messages::RequestKeyframe{}}));
}

TEST_F(LiveSession, DisplayActionsCycleLocallyAndWaitForTheNewKeyframe) {
    host.displays = {{1, "A"}, {2, "B"}, {3, "C"}};
    stream();
    // From display 1 this wraps round to 3. The action itself is not sent, only the selection;
    // choosing 3 again or the unknown 9 sends nothing.
    session().send(Messages::Action{RemoteAction::previousDisplay});
    session().select(3);
    session().select(9);
    EXPECT_EQ(host.received(), (Sent{Messages::SelectDisplay{3}, Messages::RequestKeyframe{}}));

    // Neither a keyframe of the old display nor a later frame of the new one completes the switch.
    host.sendFrame(true, 1, 1);
    host.sendFrame(false, 1, 3);
    EXPECT_TRUE(session().isSwitchingDisplay());
    host.sendFrame(true, 1, 3);
    EXPECT_FALSE(session().isSwitchingDisplay());

    session().send(Messages::Action{RemoteAction::nextDisplay});
    EXPECT_EQ(session().selectedDisplayID(), 1U);
    host.send(Messages::DisplayList{});
    session().send(Messages::Action{RemoteAction::nextDisplay});
    EXPECT_FALSE(session().videoSize());
}

TEST_F(LiveSession, SoundPlaysOnlyWhileItIsRoutedHere) {
    const Messages::AudioFrame frame{{}, {50}};
    stream();
    host.send(frame);
    EXPECT_TRUE(rig.soundPlayback.isPlaying());
    host.close();
    EXPECT_FALSE(rig.soundPlayback.isPlaying());

    InputSettings settings;
    settings.audioRoute = AudioRoute::mac;
    rig.preferences.setSettings(settings);
    stream();
    host.send(frame);
    EXPECT_FALSE(rig.soundPlayback.isPlaying());
}

TEST_F(LiveSession, PingsAreStampedAsTheyLeaveAndFeedTheStatistics) {
    stream();
    const std::uint64_t start = wallClockMicros(executor);
    {
        const Base::Hold congestion = host.ends.viewer->stall();
        session().send(Messages::Pause{});
        // The ping falls due at 1 s but leaves at 1.3 s, when the stall ends, and must bear the
        // later time. Otherwise the wait in the queue would count as network delay.
        executor.advance(1300ms);
    }
    const Message ping = host.receivedWithPings().at(1);
    EXPECT_EQ(ping, Message(Messages::Ping{2, start + 1'300'000}));

    // The pong arrives 8 ms after the ping left, hence a round trip of 8 ms. The 692 ms below
    // complete the second second, when the statistics are renewed.
    executor.advance(8ms);
    host.send(Messages::Pong{2, start + 1'300'000, start + 1'304'000});
    host.send(Messages::Ping{7, 8});
    EXPECT_EQ(host.received(), Sent{(Messages::Pong{7, 8, start + 1'308'000})});

    host.ends.viewer->pathKind = GlissarkNet::PathKind::relay;
    executor.advance(692ms);
    EXPECT_EQ(session().stats().rttMillis, 8);
    EXPECT_EQ(session().stats().route, SessionRoute::relay);
}

// The pong took 10 ms, so its middle, 1'005'000, matches the host's 1'505'000: an offset of
// 500'000. The frames then took 20 ms and -10 ms; the negative one counts as 0, which gives a mean
// of 10. Their 1'250'000 bytes make 10 Mbps, and sound comes to -440 + 500 = 60 ms. The next
// second keeps only the round trip and the total of lost frames.
TEST(LatencyMeter, TurnsOneSecondIntoItsFigures) {
    const Testing::CapturedLog log;
    LatencyMeter meter;
    // The host's clock is half a second ahead.
    meter.addPong({1, 1'000'000, 1'505'000}, 1'010'000);
    meter.addFrame(1'000'000, 2'500'000, 2'020'000);
    meter.addFrame(250'000, 2'600'000, 2'090'000);
    meter.addLostFrames(2);
    AudioPlayout::Stats audio{.played = 45, .playoutMinusPtsMicros = 45 * -440'000, .targetMicros = 40'000};
    audio.buffer = {.recovered = 3, .concealed = 5, .stalls = 1};

    EXPECT_EQ(meter.endSecond(audio, SessionRoute::local, true),
              (LatencyStats{10, 10, 2, 10, 2, 2, SessionRoute::local, 60, 50, 40, 16, 6, true}));
    EXPECT_TRUE(log.contains("rtt 10.00 ms, capture->display 10.0 ms, 2 fps, 10.0 Mbps, local, lost 2"));

    // The jitter buffer's counters have been reset.
    EXPECT_EQ(meter.endSecond({}, std::nullopt, false), (LatencyStats{.rttMillis = 10, .lostFrames = 2}));
}

TEST(LatencyMeter, AHostsTimeStampsCannotOverflowItsSums) {
    const Testing::CapturedLog log;
    constexpr std::uint64_t half = 1ULL << 63;
    LatencyMeter meter;
    // Sets the clock offset to 2^63 - 1, so each frame below appears to take 2^63 microseconds.
    // Two of them add up to 2^64, which would wrap to 0 in 64 bits.
    meter.addPong({1, 0, half - 1}, 0);
    meter.addFrame(1, half - 1, half);
    meter.addFrame(1, half - 1, half);
    const LatencyStats stats = meter.endSecond({.played = 1, .playoutMinusPtsMicros = INT64_MAX}, std::nullopt, false);
    EXPECT_GT(stats.captureToDisplayMillis, 1e15);
    EXPECT_GT(stats.audioMillis, 1e15);
}

} // namespace
} // namespace Cavuno
