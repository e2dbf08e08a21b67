/*
 * Runs a whole host against faked displays, screen capture, sound, wallpapers and clipboard, and
 * checks what it shares with viewers. A test changes a fake, a setting or the time, or lets a
 * scripted viewer send a message, then compares the messages that come back with the model's state
 * and with what the fakes recorded. The three suite names are aliases of one fixture, so their
 * tests start from the same setup. Taking messages also removes them, so a later check sees just
 * what came since.
 */
#include "Base/Crypto.h"
#include "HostTest.h"

namespace Cavuno {
namespace {

using HostCapture = HostTest;
using HostWallpapers = HostTest;
using HostClipboard = HostTest;

const Platform::Display first = makeDisplay(1);
const Platform::Display second = makeDisplay(2, 800, 600, 1920);

// Uses up one display list per call, so each call needs the host to have sent another list since
// the last.
std::vector<std::uint32_t> nextListedIDs(ScriptedViewer& viewer) {
    std::vector<std::uint32_t> ids;
    for (const DisplayInfo& display : viewer.expect<Messages::DisplayList>().displays) {
        ids.push_back(display.id);
    }
    return ids;
}

// Empties the viewer's video frames, deltas included, so a second call counts the keyframes that
// came after the first.
std::ptrdiff_t takeKeyframeCount(ScriptedViewer& viewer) {
    return std::ranges::count_if(viewer.take<Messages::VideoFrame>(),
                                 [](auto& frame) { return frame.header.isKeyframe; });
}

TEST_F(HostCapture, TheSameDisplayAgainCostsOnlyAKeyframeAndAnotherReplacesIt) {
    rig.displays.set({first, second});
    ScriptedViewer& viewer = rig.share();
    executor.advance(100ms);
    viewer.watch(1);
    // Display 1 has been captured since sharing began, so choosing it again must not open a second
    // capture.
    EXPECT_EQ(rig.screen.openCount, 1);

    viewer.watch(2);
    EXPECT_THAT(rig.screen.capturedDisplays(), ElementsAre(2));
    // One hold, not two: the replaced capture has given its own back.
    EXPECT_EQ(rig.displayAwake.holdCount, 1);
    EXPECT_EQ(*model().currentDisplay, (DisplayInfo{2, "Display 2", 800, 600, 1, false}));
}

TEST_F(HostCapture, DisplaysThatComeChangeAndGoAreFollowed) {
    ScriptedViewer& viewer = rig.share();
    rig.displays.set({first, second});
    EXPECT_THAT(nextListedIDs(viewer), ElementsAre(1, 2));
    // A display that joins the list leaves the running capture alone.
    EXPECT_EQ(rig.screen.openCount, 1);

    rig.displays.set({makeDisplay(1, 1280, 720), second});
    EXPECT_EQ(viewer.expect<Messages::DisplayList>().displays.at(0).pixelWidth, 1280U);
    // The captured display changed size, so the encoder has to be opened again at the new width.
    EXPECT_EQ(rig.compression.opened.back().size.width, 1280);

    // Out of the list but still online, as when it begins to mirror.
    rig.displays.mirrors = {1};
    rig.displays.set({second});
    EXPECT_THAT(nextListedIDs(viewer), ElementsAre(2));
    EXPECT_THAT(rig.screen.capturedDisplays(), ElementsAre(1));

    rig.displays.mirrors = {};
    // The list itself is unchanged here. The notification makes the host look again, and display 1
    // is now neither listed nor mirroring, so its capture ends.
    rig.displays.notify();
    EXPECT_THAT(viewer.expect<Messages::Notice>().text, HasSubstr("no longer available"));
    EXPECT_THAT(nextListedIDs(viewer), ElementsAre(2));
    EXPECT_EQ(*model().lastError, "Display 1 isn’t available");
    EXPECT_EQ(*model().currentDisplay, std::nullopt);
    EXPECT_EQ(rig.displayAwake.holdCount, 0);

    viewer.watch(2);
    EXPECT_EQ(viewer.expect<Messages::Notice>().text, "");
    EXPECT_EQ(*model().lastError, std::nullopt);
}

TEST_F(HostCapture, TheModeFollowsTheSettingAndTheHostsOwnSwitchCausesNoLoop) {
    rig.displays.availableModes[1] = {makeMode(1920, 1080), makeMode(1280, 800)};
    ScriptedViewer& viewer = rig.share();
    viewer.send(sampleMessage(MessageType::videoRequest));
    for (const bool matches : {true, false}) {
        model().matchesClientResolution = matches;
        // Switching the mode makes the system report a display change too. The repeated
        // notification stands for that: a host that reacted to it afresh would send more than one
        // list per setting.
        for (int notification = 0; notification < 2; ++notification) {
            rig.displays.notify();
            settle();
        }
        const auto lists = viewer.take<Messages::DisplayList>();
        ASSERT_THAT(lists, SizeIs(1));
        EXPECT_EQ(lists[0].displays.at(0).pixelWidth, matches ? 1280U : 1920U);
    }
    // One capture at the start, one after the switch to 1280 wide and one after the switch back to
    // 1920.
    EXPECT_EQ(rig.screen.openCount, 3);
}

TEST_F(HostCapture, AFailedStartGivesEverythingBackAndLeavesThatDisplayOut) {
    rig.displays.set({first, second});
    rig.displays.availableModes[1] = {makeMode(1920, 1080), makeMode(1280, 800)};
    model().matchesClientResolution = true;
    ScriptedViewer& viewer = rig.admit();
    viewer.send(sampleMessage(MessageType::videoRequest));

    // Goes through both stages at which a capture can fail, opening and starting, by filling one
    // failure slot of the fake at a time. The second round selects display 1 again although the
    // first took it off the list, so an unlisted display can still be tried.
    for (std::optional<std::string>* failure : {&rig.screen.openFailure, &rig.screen.startFailure}) {
        *failure = failure == &rig.screen.openFailure ? "cannot open" : "cannot start";
        viewer.send(Messages::SelectDisplay{1});
        EXPECT_EQ(viewer.expect<Messages::Notice>().text, "The computer couldn’t capture the screen: " + **failure);
        EXPECT_THAT(nextListedIDs(viewer), ElementsAre(2));
        EXPECT_EQ(*model().lastError, "Capture: " + **failure);
        // Matching the viewer's resolution may switch display 1 to another mode before the capture
        // fails, so the original mode has to be back afterwards, along with the released hold.
        EXPECT_EQ(rig.displays.list().at(0), first);
        EXPECT_EQ(rig.displayAwake.holdCount, 0);
        failure->reset();
    }
}

TEST_F(HostCapture, TheOnlyDisplayIsOfferedBackUntilItKeepsStopping) {
    ScriptedViewer& viewer = rig.admit();
    // The first two stops still leave display 1 on offer, so the viewer can pick it again. After
    // the third the list is empty, which ends a cycle of restarts that keep breaking.
    for (const std::size_t offered : {1, 1, 0}) {
        viewer.watch(1);
        viewer.send(Messages::Key{4, true});
        rig.screen.stop(std::runtime_error("broke"));
        EXPECT_THAT(nextListedIDs(viewer), SizeIs(offered));
        // The key pressed above was never let go by the viewer, so the host must release it when
        // the capture stops, or it would stay held down.
        EXPECT_THAT(rig.input.heldKeys, IsEmpty());
    }
    EXPECT_EQ(viewer.take<Messages::Notice>().back().text, "The computer’s capture stopped: broke");
    EXPECT_FALSE(viewer.isClosed());
}

TEST_F(HostCapture, ALateStopReportDoesNotTearDownTheNextCapture) {
    rig.displays.set({first, second});
    ScriptedViewer& viewer = rig.share();
    // The selection is queued by the time the old capture reports, so the report's turn comes after it.
    rig.hostEnd(viewer).incoming().push(Messages::SelectDisplay{2});
    rig.screen.stop(std::runtime_error("broke"));
    settle();
    // The report belongs to the capture of display 1, which the selection has already replaced.
    // Were it taken for the current one, display 2 would stop and the viewer would get a notice.
    EXPECT_THAT(rig.screen.capturedDisplays(), ElementsAre(2));
    EXPECT_THAT(viewer.take<Messages::Notice>(), IsEmpty());
}

TEST_F(HostCapture, TheSpeakersAreSilentOnlyWhileTheViewerReallyGetsTheSound) {
    ScriptedViewer& viewer = rig.admit();
    viewer.send(Messages::AudioRoute{AudioRoute::iPad});
    // No display is being watched yet, so no sound reaches the viewer, and muting now would leave
    // it audible nowhere.
    EXPECT_FALSE(rig.soundOutputs.muted["speakers"]);
    viewer.watch(1);

    // The first route comes round again at the end, so muting is checked both from the start and
    // after the speakers have been on.
    for (const AudioRoute route : {AudioRoute::iPad, AudioRoute::both, AudioRoute::mac, AudioRoute::iPad}) {
        viewer.send(Messages::AudioRoute{route});
        rig.soundCapture.deliver();
        settle();
        EXPECT_EQ(viewer.take<Messages::AudioFrame>().empty(), route == AudioRoute::mac);
        EXPECT_EQ(rig.soundOutputs.muted["speakers"], route == AudioRoute::iPad);
    }

    rig.soundCodec.available = false;
    // Without an encoder the viewer can get no sound, so the same request must leave the speakers
    // on and report the reason instead.
    rig.share("Laptop").send(Messages::AudioRoute{AudioRoute::iPad});
    EXPECT_FALSE(rig.soundOutputs.muted["speakers"]);
    EXPECT_EQ(*model().lastError, "This computer can’t encode Opus audio");
}

TEST_F(HostCapture, OnlyARelayedViewerHasItsKeyframesRationed) {
    rig.network = GlissarkNet::GlissarkNetwork::ownRelays({"https://relay.example"});
    for (const Route route : {Route::local, Route::relay}) {
        ScriptedViewer& viewer = rig.share("Tablet", route);
        EXPECT_EQ(rig.compression.opened.back().bitRate, route == Route::local ? 15'000'000 : 8'000'000);
        // The requests come 200, 400 and 600 ms after sharing began. A local viewer gets a
        // keyframe for each. For a relayed one, none has come at 999 ms and a single one has by
        // 1,499 ms, so the three requests are merged and delayed, not dropped.
        for (int request = 0; request < 3; ++request) {
            executor.advance(200ms);
            viewer.send(Messages::RequestKeyframe{});
        }
        executor.advance(399ms);
        EXPECT_EQ(takeKeyframeCount(viewer), route == Route::local ? 3 : 0);
        executor.advance(500ms);
        EXPECT_EQ(takeKeyframeCount(viewer), route == Route::local ? 0 : 1);
    }
}

TEST_F(HostWallpapers, EachPictureIsRenderedAndSentOnce) {
    rig.displays.set({first, second});
    rig.wallpapers.set(1, 0xFFCC0000);
    rig.wallpapers.set(2, FakeWallpaperSource::unreadable);
    ScriptedViewer& viewer = rig.admit();

    const auto sent = viewer.expect<Messages::Wallpaper>();
    const Base::SHA256Digest digest = Base::sha256(sent.data);
    // The revision is made of the digest's first four bytes, lowest byte first, so it depends on
    // the picture's content alone and equal pictures get equal revisions.
    EXPECT_EQ(sent.revision & 0xFF, digest[0]);
    EXPECT_EQ(sent.revision >> 24, digest[3]);
    EXPECT_EQ(rig.images.decodeJPEG(sent.data, 320).value().size, (Base::PixelSize{320, 180}));

    rig.displays.notify();
    settle();
    EXPECT_THAT(viewer.take<Messages::Wallpaper>(), IsEmpty());
    // Two loads for two displays: the notification loads nothing again, not even the picture that
    // could not be read.
    EXPECT_EQ(rig.wallpapers.loads, 2);

    rig.wallpapers.set(2, 0xFF0000CC);
    settle();
    // Display 2 now has a readable picture. Display 1 has not changed, so its picture is not sent
    // a second time.
    EXPECT_THAT(viewer.take<Messages::Wallpaper>(), ElementsAre(testing::Field(&Messages::Wallpaper::displayID, 2)));
}

TEST_F(HostWallpapers, NoneLeavesBeforeTheQuestionIsAnsweredOrAfterSharingIsTurnedOff) {
    rig.approve();
    // With the stored answer gone, the host has to ask again, and until then it tells viewers that
    // it shares no wallpaper.
    rig.defaults.remove("wallpaperNoticeAnswered");
    rig.wallpapers.set(1, 0xFFCC0000);
    ASSERT_TRUE(*rig.start().needsWallpaperNotice);
    ScriptedViewer& viewer = rig.admit();
    EXPECT_FALSE(viewer.expect<Messages::HostInfo>().info.sharesWallpaper);
    EXPECT_THAT(viewer.take<Messages::Wallpaper>(), IsEmpty());

    // An answer that cannot be stored leaves the question, and shares nothing.
    rig.defaults.failure = "No space left on device";
    model().answerWallpaperNotice(true);
    EXPECT_TRUE(*model().needsWallpaperNotice);
    EXPECT_THAT(*model().lastError, Optional(HasSubstr("No space left on device")));
    EXPECT_THAT(viewer.take<Messages::Wallpaper>(), IsEmpty());

    rig.defaults.failure = std::nullopt;
    model().answerWallpaperNotice(true);
    EXPECT_TRUE(viewer.expect<Messages::HostInfo>().info.sharesWallpaper);
    EXPECT_THAT(viewer.take<Messages::Wallpaper>(), SizeIs(1));

    // Turned off while the new picture is being looked for.
    rig.wallpapers.set(1, 0xFF00CC00);
    // Posted rather than set directly, so that it takes effect after the host has begun looking.
    // The setting must therefore be checked again before the picture is sent.
    executor.post([this] { model().sharesWallpaper = false; });
    EXPECT_FALSE(viewer.expect<Messages::HostInfo>().info.sharesWallpaper);
    EXPECT_THAT(viewer.take<Messages::Wallpaper>(), IsEmpty());
    // A new start finds the stored answer: turning sharing off later does not bring the question
    // back.
    EXPECT_FALSE(*rig.start().needsWallpaperNotice);
}

TEST_F(HostClipboard, OnlyWhatIsCopiedWhileSharingLeavesAndNothingEchoes) {
    using Messages::Clipboard;
    rig.clipboard.copy("from before");
    ScriptedViewer& viewer = rig.admit();
    const auto sentNext = [&] {
        // The clipboard is noticed as time passes, so the clock must move before a copied text can
        // show up.
        executor.advance(1s);
        return viewer.take<Clipboard>();
    };
    const auto onlyTheMarker = ElementsAre(Clipboard{""});
    EXPECT_THAT(sentNext(), onlyTheMarker);

    rig.clipboard.copy("copied");
    EXPECT_THAT(sentNext(), ElementsAre(Clipboard{"copied"}));
    viewer.send(Clipboard{"pasted"});
    EXPECT_EQ(rig.clipboard.contents, "pasted");
    // The host put this text on the clipboard itself, and sending it back would be an echo.
    EXPECT_THAT(sentNext(), IsEmpty());

    viewer.send(Messages::Pause{});
    rig.clipboard.copy("during the pause");
    EXPECT_THAT(sentNext(), IsEmpty());
    viewer.send(Messages::Resume{});
    // The text copied during the pause is still on the clipboard, but resuming sends the marker in
    // its place.
    EXPECT_THAT(sentNext(), onlyTheMarker);

    model().sharesClipboard = false;
    viewer.send(Clipboard{"unwanted"});
    // With sharing off, incoming text is ignored too, so the clipboard keeps what was copied
    // during the pause.
    EXPECT_EQ(rig.clipboard.contents, "during the pause");
    rig.clipboard.copy("just before it is turned on");
    model().sharesClipboard = true;
    EXPECT_THAT(sentNext(), onlyTheMarker);

    rig.clipboard.copy("while it is turned off");
    // Turns sharing off in the middle of the host's read. The text is already on its way to the
    // host by then, so the setting has to be checked after the read as well as before.
    rig.clipboard.duringRead = [this] { model().sharesClipboard = false; };
    EXPECT_THAT(sentNext(), IsEmpty());
    model().sharesClipboard = true;
    EXPECT_THAT(sentNext(), onlyTheMarker);
}

// A clipboard manager offers a password again, unmarked, once the password manager has let go of it. Whenever the host
// saw it marked, with or without a viewer to send it to, it stays a secret.
TEST_F(HostClipboard, ATextSeenConcealedAtAnyTimeIsNeverSentLater) {
    using Messages::Clipboard;
    constexpr auto concealed = Platform::Clipboard::Visibility::concealed;
    const auto sentNext = [&](ScriptedViewer& viewer) {
        executor.advance(1s);
        return viewer.take<Clipboard>();
    };
    const auto onlyTheMarker = ElementsAre(Clipboard{""});
    // Leaves the marked text in place for 3 seconds so that the host sees it, then clears the
    // clipboard. Copying the same text afterwards without the mark plays the clipboard manager's
    // part.
    const auto copyConcealed = [&](const std::string& text) {
        rig.clipboard.copy(text, concealed);
        executor.advance(3s);
        rig.clipboard.copy(std::nullopt);
        executor.advance(1s);
    };

    rig.clipboard.copy("there when the host starts", concealed);
    // Brings up the host with the concealed text already on the clipboard, so its very first look
    // must remember the secret.
    model();
    executor.advance(3s);
    copyConcealed("before any viewer");
    // This local and the one named second below hide the displays of the same names at the top.
    ScriptedViewer& first = rig.admit();
    rig.clipboard.copy("there when the host starts");
    EXPECT_THAT(sentNext(first), onlyTheMarker);
    rig.clipboard.copy("before any viewer");
    EXPECT_THAT(sentNext(first), onlyTheMarker);

    model().sharesClipboard = false;
    // The host has to keep watching for concealed texts even while sharing is off, or this one
    // would go out as ordinary text once sharing is back on.
    copyConcealed("while sharing is off");
    model().sharesClipboard = true;
    EXPECT_THAT(sentNext(first), onlyTheMarker);
    rig.clipboard.copy("while sharing is off");
    EXPECT_THAT(sentNext(first), onlyTheMarker);

    first.close();
    // No viewer is connected at this point, and the secret must still be remembered for the next
    // one.
    copyConcealed("between viewers");
    ScriptedViewer& second = rig.admit("Phone");
    EXPECT_THAT(sentNext(second), onlyTheMarker);
    rig.clipboard.copy("between viewers");
    EXPECT_THAT(sentNext(second), onlyTheMarker);

    rig.clipboard.copy("ordinary");
    // A text never seen concealed still goes out, so the markers above come from remembered
    // secrets and not from a clipboard that has stopped sending.
    EXPECT_THAT(sentNext(second), ElementsAre(Clipboard{"ordinary"}));
}

} // namespace
} // namespace Cavuno
