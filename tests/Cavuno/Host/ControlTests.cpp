/*
 * Checks what a viewer in control may take from the computer, and that it is given back when
 * control ends, pauses or passes on. One helper has a viewer take hold of eight things and another
 * names those still held, so that the tests can compare the lists before and after an event. The
 * rest follows input from the viewer's message to the command on the fake desktop, along with the
 * releases that come without being asked for. Deadlines are checked by moving manual time to just
 * before them and then onto them.
 */
#include "HostTest.h"

namespace Cavuno {
namespace {

using HostHandOver = HostTest;
using HostPause = HostTest;
using HostInput = HostTest;

/// A viewer that has changed everything that a viewer can change.
ScriptedViewer& takeEverything(FakeHost& host) {
    host.model().matchesClientResolution = true;
    host.rig.displays.availableModes[1] = {makeMode(1920, 1080), makeMode(1280, 800)};
    ScriptedViewer& viewer = host.rig.admit();
    viewer.send(sampleMessage(MessageType::videoRequest));
    viewer.send(Messages::AudioRoute{AudioRoute::iPad});
    viewer.send(Messages::KeyboardLayout{FakeInputSources::german});
    // Watching comes before the key and the button because input goes nowhere while no display is
    // shared. In the other order neither would be held.
    viewer.watch(1);
    viewer.send(Messages::Key{4, true});
    viewer.send(Messages::PointerButton{MouseButton::left, true});
    return viewer;
}

// Names what differs from an untouched host, so that a failed check says what was left behind. The
// order of the table is the order of the result, on which the `ElementsAre` checks below rely.
std::vector<std::string> stillTaken(HostRig& rig) {
    const std::pair<const char*, bool> resources[] = {
        {"key", !rig.input.heldKeys.empty()},
        {"button", !rig.input.heldButtons.empty()},
        {"layout", rig.inputSources.selected != FakeInputSources::us},
        {"mute", rig.soundOutputs.muted["speakers"]},
        {"mode", rig.displays.list().at(0).pixelSize.width != 1920},
        {"awake", rig.displayAwake.holdCount != 0},
        {"screen", !rig.screen.capturedDisplays().empty()},
        {"sound", rig.soundCapture.isCapturing()},
    };
    std::vector<std::string> taken;
    for (const auto& [name, isTaken] : resources) {
        if (isTaken) {
            taken.emplace_back(name);
        }
    }
    return taken;
}

TEST(HostSessionEnd, HoweverItComesEverythingIsGivenBack) {
    const std::pair<const char*, std::function<void(FakeHost&, ScriptedViewer&)>> endings[] = {
        {"the viewer closes", [](FakeHost&, ScriptedViewer& viewer) { viewer.close(); }},
        {"the connection breaks", [](FakeHost& host, auto& viewer) { host.rig.hostEnd(viewer).fail(); }},
        {"it sends garbage",
         [](FakeHost& host, auto& viewer) { host.rig.hostEnd(viewer).receiveBytes(Base::Bytes(5)); }},
        {"another takes over", [](FakeHost& host, auto&) { host.rig.admit("Laptop").close(); }},
        {"the user sends it away", [](FakeHost& host, auto&) { host.model().control().disconnect(); }},
        {"the user disconnects it", [](FakeHost& host, auto& viewer) { host.model().disconnect(viewer.nodeID()); }},
        {"the user forgets it", [](FakeHost& host, auto& viewer) { host.model().forget(viewer.nodeID()); }},
        {"the user stops the sharing",
         [](FakeHost& host, auto&) { host.rig.screen.stop(Platform::CaptureStoppedByUser("stopped")); }},
        {"its pause expires",
         [](FakeHost& host, ScriptedViewer& viewer) {
             // The pause lasts 60 s. These 59 s and the second that the loop below adds for each
             // ending reach it exactly.
             viewer.send(Messages::Pause{});
             host.executor.advance(59s);
         }},
        {"the host quits",
         [](FakeHost& host, auto&) {
             // Looked at before the executor runs again, since a release that was merely posted
             // would never happen after a quit.
             host.model().shutDown();
             EXPECT_THAT(stillTaken(host.rig), IsEmpty()) << "nothing runs after a quit";
         }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        FakeHost host;
        ScriptedViewer& viewer = takeEverything(host);
        // All eight have to be held first; otherwise an empty list at the end would prove nothing
        // about the one that was missing.
        ASSERT_THAT(stillTaken(host.rig), SizeIs(8));

        end(host, viewer);
        host.executor.advance(1s);
        EXPECT_THAT(stillTaken(host.rig), IsEmpty());
        EXPECT_TRUE(viewer.isClosed());
        EXPECT_EQ(host.model().sessionCount(), 0U);
        EXPECT_EQ(host.model().statusLine().text, "Ready to connect");
        EXPECT_EQ(*host.model().currentDisplay, std::nullopt);
        EXPECT_EQ(host.model().control().arbiter().active(), std::nullopt);
    }
}

TEST_F(HostHandOver, TheDisplacedViewerIsToldCanDoNothingMoreAndTakesNothingWithIt) {
    ScriptedViewer& first = takeEverything(*this);
    ScriptedViewer& second = rig.admit("Laptop");
    EXPECT_EQ(first.expect<Messages::ControlTakenOver>().by, "Laptop");
    // Half of the second for which a displaced viewer stays connected. What it sends now still
    // arrives, and must have no effect.
    executor.advance(500ms);

    for (const MessageType type : allMessageTypes) {
        if (type != MessageType::pair) {
            first.send(sampleMessage(type));
        }
    }
    EXPECT_THAT(stillTaken(rig), IsEmpty());
    EXPECT_EQ(rig.clipboard.contents, std::nullopt);
    EXPECT_FALSE(*model().isPaused);
    EXPECT_FALSE(first.isClosed());

    // French rather than the first viewer's German, so that the layout in effect can be put down
    // to the second viewer.
    second.send(Messages::KeyboardLayout{FakeInputSources::french});
    second.send(Messages::AudioRoute{AudioRoute::iPad});
    second.watch(1);
    second.send(Messages::Key{4, true});
    executor.advance(500ms);
    EXPECT_TRUE(first.isClosed());
    // The first viewer closes in between, and its clean-up must not release what now belongs to
    // the second. "button" and "mode" are absent because the second viewer pressed no button and
    // asked for no other mode.
    EXPECT_THAT(stillTaken(rig), ElementsAre("key", "layout", "mute", "awake", "screen", "sound"));
    EXPECT_EQ(*model().clientName, "Laptop");
}

TEST_F(HostHandOver, AViewerThatGivesNoNameControlsAsTheUnnamedDevice) {
    ScriptedViewer& named = rig.admit("Laptop");
    ScriptedViewer& nameless = rig.admit(" \n");
    EXPECT_EQ(named.expect<Messages::ControlTakenOver>().by, "iPad");
    EXPECT_EQ(model().control().arbiter().active()->name, "iPad");
    EXPECT_EQ(*model().clientName, "");
    // The status line is made from the client name, which stays the viewer's own.
    EXPECT_EQ(model().statusLine().text, "Sharing with ");
    // An empty client name still means that somebody is connected, so the name can't be used to
    // tell whether the host is sharing.
    EXPECT_EQ(model().menuBarGlyph(), MenuBarGlyph::sharing);

    rig.admit("Desk");
    EXPECT_EQ(nameless.expect<Messages::ControlTakenOver>().by, "Desk");
    EXPECT_TRUE(log.contains("Replacing iPad (app)"));
}

TEST_F(HostPause, ItLeavesTheComputerAloneAndResumingTakesEverythingUpAgain) {
    ScriptedViewer& viewer = takeEverything(*this);
    viewer.send(Messages::Pause{});
    // The pause has to hold against each of these messages, including those that would otherwise
    // choose a display, press a key or change the layout.
    for (const MessageType type : allMessageTypes) {
        if (type != MessageType::pair && type != MessageType::resume) {
            viewer.send(sampleMessage(type));
        }
    }
    EXPECT_THAT(stillTaken(rig), IsEmpty());
    EXPECT_EQ(model().statusLine().text, "Tablet paused");
    EXPECT_EQ(model().menuBarGlyph(), MenuBarGlyph::idle);

    executor.advance(30s);
    // Takes out the frames from before the pause, so that the one expected below was sent after
    // resuming. It has to be a keyframe, which can be decoded without the frames that were missed.
    viewer.take<Messages::VideoFrame>();
    viewer.send(Messages::Resume{});
    // The key and the button are not pressed again: they were released at the pause, and pressing
    // them anew would be input that nobody made.
    EXPECT_THAT(stillTaken(rig), ElementsAre("layout", "mute", "mode", "awake", "screen", "sound"));
    EXPECT_TRUE(viewer.expect<Messages::VideoFrame>().header.isKeyframe);
    EXPECT_EQ(model().menuBarGlyph(), MenuBarGlyph::sharing);

    // The first pause's deadline means nothing to the second.
    viewer.send(Messages::Pause{});
    // The second pause starts 30 s after the first. At 89 s the first deadline, at 60 s, has
    // passed without effect, and the viewer is closed at 90 s, a full minute after its own pause.
    executor.advance(59s);
    EXPECT_FALSE(viewer.isClosed());
    executor.advance(1s);
    EXPECT_TRUE(viewer.isClosed());
}

TEST_F(HostPause, ADeviceThatComesBackGetsItsDisplayUnlessItWasSentAway) {
    rig.displays.set({makeDisplay(1), makeDisplay(2, 800, 600, 1920)});
    ScriptedViewer& viewer = rig.admit();
    viewer.watch(2);
    viewer.send(Messages::Pause{});

    ScriptedViewer& again = rig.connect(viewer.nodeID());
    again.enter();
    EXPECT_EQ(again.expect<Messages::VideoFrame>().header.displayID, 2U);
    // The same device under the same node ID replaces its own paused session, so it isn't told
    // that another has taken over.
    EXPECT_THAT(viewer.take<Messages::ControlTakenOver>(), IsEmpty());

    again.send(Messages::Pause{});
    // Being sent away by the user also drops the remembered display. The device can come back in,
    // but nothing is captured until it chooses again.
    model().disconnect(viewer.nodeID());
    rig.connect(viewer.nodeID()).enter();
    EXPECT_THAT(rig.screen.capturedDisplays(), IsEmpty());
}

TEST_F(HostInput, ItLandsOnTheSharedDisplayAndNowhereWithoutOne) {
    rig.displays.set({makeDisplay(1), makeDisplay(2, 800, 600, 1920)});
    ScriptedViewer& viewer = rig.admit();
    const auto sendAllKinds = [&] {
        for (const MessageType type : allMessageTypes) {
            // The comparison picks out the input messages by their place in the enumeration, so it
            // relies on them standing together from `pointerMove` to `action`.
            if (type >= MessageType::pointerMove && type <= MessageType::action) {
                viewer.send(sampleMessage(type));
            }
        }
    };
    sendAllKinds();
    EXPECT_THAT(rig.input.commands, IsEmpty());

    viewer.watch(2);
    sendAllKinds();
    // Display 2 starts at x 1920 and measures 800 by 600. The move to 2120, 450 is thus 200 across
    // and 450 down, a quarter and three quarters of the way; 2520, 150 is the reverse. Other
    // commands may come as well.
    EXPECT_THAT(rig.input.takeCommands(), testing::IsSupersetOf(std::vector<testing::Matcher<std::string>>{
                                              "move 2120 450", "left down", StartsWith("wheel "), "key 4 down",
                                              "text typed", "move 2520 150", "action 0"}));

    viewer.watch(1);
    // Changing the display lets go of what is held, or the key and button would stay down with
    // their release bound for another place. The earlier commands were taken out above, so these
    // two are new.
    EXPECT_THAT(rig.input.commands, testing::UnorderedElementsAre("key 4 up", "left up"));
}

TEST_F(HostInput, TheViewerIsToldOfAnActionThatTheDesktopLacksUntilOneThatItHas) {
    ScriptedViewer& viewer = rig.share();
    rig.input.missingActions = {Platform::DesktopAction::toggleOverview};
    viewer.send(Messages::Action{RemoteAction::missionControl});
    EXPECT_EQ(viewer.expect<Messages::Notice>().text, "This computer’s desktop has nothing like “Mission Control”.");
    viewer.send(Messages::Action{RemoteAction::appExpose});
    EXPECT_EQ(viewer.expect<Messages::Notice>().text, "This computer’s desktop has nothing like “App Windows”.");

    viewer.send(Messages::Action{RemoteAction::showDesktop});
    // An empty text takes the earlier notice away. The two actions that the desktop lacks never
    // reached it, so one command is recorded.
    EXPECT_EQ(viewer.expect<Messages::Notice>().text, "");
    EXPECT_THAT(rig.input.commands, ElementsAre("action 0"));
}

TEST_F(HostInput, PingsKeepAKeyDownAndSilenceLetsItGo) {
    ScriptedViewer& viewer = rig.share();
    viewer.send(Messages::Key{4, true});
    // Five seconds with a sign of life in each, longer than the 3 s of silence that release a key.
    // The key must outlast them, then 2.5 s of silence, and go at 3 s while the session stays
    // open.
    for (int second = 0; second < 5; ++second) {
        executor.advance(1s);
        viewer.synchronize();
    }
    executor.advance(2500ms);
    EXPECT_THAT(rig.input.heldKeys, ElementsAre(4));
    executor.advance(500ms);
    EXPECT_THAT(rig.input.heldKeys, IsEmpty());
    EXPECT_FALSE(viewer.isClosed());
}

TEST_F(HostInput, TheReplyNamesTheLayoutThatIsInEffect) {
    ScriptedViewer& viewer = rig.admit();
    const struct {
        std::string asked;
        std::string answered;
        std::string selected;
        bool showsHint;
    } steps[] = {
        {FakeInputSources::german, FakeInputSources::german, FakeInputSources::german, false},
        {"com.apple.keylayout.Missing", "", FakeInputSources::us, true},
        {FakeInputSources::french, FakeInputSources::french, FakeInputSources::french, false},
        {"", "", FakeInputSources::us, false},
    };
    // The steps share one viewer, so each starts from the layout before it. The missing layout
    // follows German and ends at the US one, which shows that a failed choice goes back to the
    // host's own layout instead of keeping the last. An empty request does the same, but without a
    // hint.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.asked);
        viewer.send(Messages::KeyboardLayout{step.asked});
        EXPECT_EQ(viewer.expect<Messages::KeyboardLayout>().id, step.answered);
        EXPECT_EQ(rig.inputSources.selected, step.selected);
        EXPECT_EQ(model().keyboardLayoutNotice->has_value(), step.showsHint);
    }
}

} // namespace
} // namespace Cavuno
