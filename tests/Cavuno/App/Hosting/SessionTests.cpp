/*
 * Runs whole sessions between a DesktopHost and scripted viewers, and compares what the viewer
 * receives with what the desktop does. The plain tests cover picture, sound, input, clipboard,
 * changing displays, a blocked main thread, a slow link and what many connections leave behind.
 * The DesktopGiveBack fixture first lets a session change the desktop, and its tests then end or
 * pause that session in different ways and expect the former state again. Most effects arrive
 * through other threads or processes, so they are polled for and not checked at once.
 */
#include "DesktopHost.h"
#include "support/Await.h"
#include "support/TestWindow.h"

#include <gmock/gmock.h>
#include <malloc.h>

#include <filesystem>

/// Present under a sanitizer, whose allocator `mallinfo2` knows nothing of.
extern "C" [[gnu::weak]] std::size_t __sanitizer_get_current_allocated_bytes();

namespace Testing {
namespace {

using namespace WimbraKit;
using testing::ElementsAre;
using enum MessageType;

constexpr std::uint32_t teal = 0x208080;
constexpr std::uint32_t orange = 0xE08020;
constexpr std::uint16_t leftShift = 0xE1;
// Offers the outputs DUMMY0 and DUMMY1, whose modes xrandr can switch.
const TestDisplay::Options switchableScreen{.server = TestDisplay::Server::dummy};

void waitForTone(DesktopHost& host, ScriptedViewer& viewer, double hertz) {
    // One decoder serves for all frames, because Opus carries state over from one to the next.
    const auto decoder = Platform::OpusCodec().makeDecoder();
    host.waitFor("the tone", [&] {
        return std::ranges::any_of(viewer.take<Messages::AudioFrame>(), [&](const Messages::AudioFrame& frame) {
            // Looks at the first channel, and a single frame with enough of the tone will do.
            return toneLevel(decoder->decode(frame.data).at(0), hertz) > 0.3;
        });
    });
}

TEST(DesktopSession, AfterTheWelcomeAndAChoicePictureSoundInputAndClipboardFlow) {
    DesktopHost host;
    TestWindow window(host.display.name(), 0, 0, 640, 480);
    window.fill(0, 0, 640, 480, teal);
    const auto player = host.sound.playTone(1000);
    ViewerDevice device = host.makeApprovedDevice();
    const auto viewer = host.connect(device);

    const DisplayInfo display = viewer->enter().at(0);
    // This and the keyframe request come before a display has been chosen and must start nothing
    // yet: the history below holds the welcome without sound or video.
    viewer->send(Messages::AudioRoute{AudioRoute::iPad});
    viewer->send(Messages::RequestKeyframe{});
    EXPECT_EQ(viewer->expect<Messages::Clipboard>().text, "");
    EXPECT_THAT(viewer->history(), ElementsAre(hello, displayList, hostInfo, clipboard));

    viewer->send(Messages::SelectDisplay{display.id});
    EXPECT_EQ(host.waitForPicture(*viewer, teal), (Base::PixelSize{640, 480}));
    waitForTone(host, *viewer, 1000);

    // Positions are fractions of the display: 0.25 × 640 is 160 and 0.75 × 480 is 360.
    viewer->send(Messages::PointerMove{0.25F, 0.75F});
    host.waitFor("the pointer", [&] { return host.pointer() == Base::Point{160, 360}; });
    // Lands on 0.5 × 640 = 320 and 0.25 × 480 = 120. The beginning of a stroke also presses a
    // button, and both must be seen together.
    viewer->send(Messages::Pen{{.x = 0.5F, .y = 0.25F, .pressure = 1, .phase = PenPhase::began}});
    host.waitFor("the pen", [&] { return host.pointer() == Base::Point{320, 120} && host.isAnyButtonDown(); });

    viewer->send(Messages::Clipboard{"from the viewer"});
    // The clipboard's own thread takes the selection, after the session has handled the message.
    host.waitFor("the viewer's text on the clipboard", [&] {
        try {
            return run(host.display.command({"xclip", "-o", "-selection", "clipboard"})) == "from the viewer";
        } catch (const std::runtime_error&) {
            // xclip fails while nobody owns the selection, which here means that the text has not
            // arrived yet, so the wait goes on.
            return false;
        }
    });
    // An X selection is served by the program that owns it. With -quiet xclip stays in the
    // foreground, so the text is on offer for as long as copier lives.
    Command copy = host.display.command({"xclip", "-quiet", "-selection", "clipboard"});
    copy.input = "from the host";
    const Process copier(copy);
    EXPECT_EQ(viewer->expect<Messages::Clipboard>().text, "from the host");
}

TEST(DesktopSession, KeysAndTextReachAProgramInTheViewersLayout) {
    DesktopHost host;
    const TemporaryFolder folder;
    Command terminal = host.display.command({"xterm", "-geometry", "200x100+0+0", "-e", "tee", folder / "typed"});
    // Gives the terminal a UTF-8 locale, without which "é" and "✓" would not reach the file as
    // written.
    terminal.environment["LC_ALL"] = "C.UTF-8";
    const Process program(terminal);
    // Waits for the terminal's window to be visible, as keys sent earlier would go nowhere.
    run(host.display.command({"xdotool", "search", "--sync", "--onlyvisible", "--class", "xterm"}));
    ViewerDevice device = host.makeApprovedDevice();
    const auto viewer = host.share(device);

    viewer->send(sampleMessage(keyboardLayout));
    // Waits for the host's answer before typing. A key that got ahead of the change of layout
    // would come out as another letter.
    EXPECT_NE(viewer->expect<Messages::KeyboardLayout>().id, "");
    // Gives "y" on the host's own layout. The file must show "z", which is what the viewer's
    // layout has in that place.
    constexpr std::uint16_t keyY = 0x1C;
    // Puts the pointer over the terminal, as X sends keys to the window beneath it while no window
    // has been given the focus.
    viewer->send(Messages::PointerMove{0.5F, 0.5F});
    viewer->send(Messages::Key{keyY, true});
    viewer->send(Messages::Key{keyY, false});
    viewer->send(Messages::Text{"é✓\n"});
    // The terminal hands input to tee a line at a time, so the file stays empty until the newline
    // and then has the whole text.
    host.waitFor("a line", [&] { return readText(folder / "typed").ends_with('\n'); });
    // On a busy machine the key can be down for long enough to repeat.
    EXPECT_THAT(readText(folder / "typed"), testing::MatchesRegex("z+é✓\n"));
}

TEST(DesktopSession, VideoKeepsFlowingWhileTheHostsMainThreadIsBlocked) {
    DesktopHost host;
    TestWindow window(host.display.name(), 0, 0, 640, 480);
    ViewerDevice device = host.makeApprovedDevice();
    const auto viewer = host.share(device);

    // This is the main thread, and it runs no job from here on. The viewer's network thread fills the stream.
    const std::size_t before = viewer->channel().incoming().size();
    std::uint32_t color = 0;
    EXPECT_TRUE(eventually([&] {
        // Changes the colour in each round, since a screen that stays the same need not produce
        // new frames.
        window.fill(0, 0, 640, 480, color += 0x030507);
        // Asks for more than ten, as a few frames may have been on their way when the loop stopped
        // turning.
        return viewer->channel().incoming().size() > before + 10;
    }));
}

TEST(DesktopSession, ADisplayThatIsAddedResizedAndRemovedIsFollowed) {
    DesktopHost host(switchableScreen);
    host.xrandr({"--output", "DUMMY0", "--mode", "640x480"});
    // Waits until DUMMY0 is 640 wide in the host's eyes, so that DUMMY1 can be placed right beside
    // it at 640.
    host.waitFor("the host to notice", [&] { return host.displays().list().at(0).pixelSize.width == 640; });
    // Lies where DUMMY1 will be and has the larger of its two sizes, so the middle of that display
    // is covered in either mode.
    TestWindow window(host.display.name(), 640, 0, 1024, 768);
    ViewerDevice device = host.makeApprovedDevice();
    const auto viewer = host.share(device);
    // Switching an output can bring several lists with states in between. This skips them until
    // both the number of displays and the width of the last one are as wanted.
    const auto nextListWith = [&](std::size_t count, std::uint32_t lastWidth) {
        while (true) {
            auto displays = viewer->expect<Messages::DisplayList>().displays;
            if (displays.size() == count && displays.back().pixelWidth == lastWidth) {
                return displays;
            }
        }
    };

    host.xrandr({"--addmode", "DUMMY1", "800x600"});
    host.xrandr({"--addmode", "DUMMY1", "1024x768"});
    host.xrandr({"--output", "DUMMY1", "--mode", "800x600", "--pos", "640x0"});
    window.fill(0, 0, 1024, 768, teal);
    viewer->send(Messages::SelectDisplay{nextListWith(2, 800).back().id});
    EXPECT_EQ(host.waitForPicture(*viewer, teal), (Base::PixelSize{800, 600}));

    host.xrandr({"--output", "DUMMY1", "--mode", "1024x768"});
    nextListWith(2, 1024);
    // A new colour, so that a picture from before the change of mode cannot satisfy the wait.
    window.fill(0, 0, 1024, 768, orange);
    EXPECT_EQ(host.waitForPicture(*viewer, orange), (Base::PixelSize{1024, 768}));

    // The capture and the display list each notice the loss, and whichever is first tells the viewer.
    host.xrandr({"--output", "DUMMY1", "--off"});
    EXPECT_THAT(viewer->expect<Messages::Notice>().text, testing::HasSubstr("no longer"));
    // The session outlives the loss of its display, and the one that remains can be chosen in it.
    viewer->watch(nextListWith(1, 640).back().id);
}

/// A session that has changed everything on the desktop that a session can change.
class DesktopGiveBack : public testing::Test {
public:
    void SetUp() override {
        // Set before the viewer enters and sends its video request, so that the request can change
        // the screen's mode.
        host.model().matchesClientResolution = true;
        const std::uint32_t displayID = viewer->enter().at(0).id;
        viewer->send(sampleMessage(videoRequest));
        viewer->send(Messages::AudioRoute{AudioRoute::iPad});
        viewer->send(sampleMessage(keyboardLayout));
        viewer->watch(displayID);
        waitUntilTaken();
        // Waits for up to 1.5 s without input, so it comes before the key and the button, which
        // would count as input. A failure here keeps the test's body from running.
        ASSERT_TRUE(host.isKeptAwake());

        viewer->send(Messages::Key{leftShift, true, Modifiers::shift});
        // Neither this nor the shift key is released by the viewer, so letting go of them is left
        // to the host.
        viewer->send(Messages::PointerButton{MouseButton::left, true});
        host.waitFor("held input", [&] { return host.isAnyKeyDown() && host.isAnyButtonDown(); });
    }

    void waitUntilTaken() {
        host.waitFor("layout, mute and mode",
                     [&] { return host.layouts() != "us" && host.sound.isMuted() && host.screenSize() != ownSize; });
    }

    void waitUntilInputIsReleased() {
        host.waitFor("input to be released", [&] { return !host.isAnyKeyDown() && !host.isAnyButtonDown(); });
    }

    // Waits for one thing after another, since they come back at their own pace, and a wait that
    // runs out throws. It asks the X server and the sound server and not the model, so it also
    // works once the host has quit.
    void expectEverythingBack() {
        waitUntilInputIsReleased();
        host.waitFor("the layout", [&] { return host.layouts() == "us"; });
        host.waitFor("the mode", [&] { return host.screenSize() == ownSize; });
        // Sound that is no longer muted is not enough: the default sink must be the speakers again
        // as well.
        host.waitFor("the speakers",
                     [&] { return !host.sound.isMuted() && host.sound.defaultSink() == TestSoundServer::speakers; });
        // The probe turns the loop itself, inside this wait, and takes up to 1.5 s a try, which is
        // why it comes last.
        host.waitFor("the screen saver", [&] { return !host.isKeptAwake(); });
    }

    DesktopHost host{switchableScreen};
    // Read before the viewer connects, while the screen still has its own mode. The order of these
    // members matters, as the host also has to outlive the device and the viewer.
    const Base::PixelSize ownSize = host.screenSize();
    ViewerDevice device = host.makeApprovedDevice();
    DesktopHost::Viewer viewer = host.connect(device);
};

TEST_F(DesktopGiveBack, WhenTheViewerCloses) {
    viewer->close();
    expectEverythingBack();
}

TEST_F(DesktopGiveBack, WhenAnotherViewerTakesOver) {
    ViewerDevice other = host.makeApprovedDevice();
    const auto successor = host.connect(other);
    // Enters but chooses no display, so it takes nothing for itself, and the return of what the
    // first viewer had changed can be seen.
    successor->enter("Laptop");
    EXPECT_EQ(viewer->expect<Messages::ControlTakenOver>().by, "Laptop");
    viewer->waitUntilClosed();
    expectEverythingBack();
    // The clean-up after the first session must not have harmed the second, which still has to
    // answer.
    successor->synchronize();
}

TEST_F(DesktopGiveBack, ForAsLongAsTheViewerPauses) {
    viewer->send(Messages::Pause{});
    expectEverythingBack();
    // Throws away frames sent before the pause, so that the one awaited below comes from after the
    // resumption. It has to be a keyframe for a decoder to start from it.
    viewer->take<Messages::VideoFrame>();
    viewer->send(Messages::Resume{});
    EXPECT_TRUE(viewer->expect<Messages::VideoFrame>().header.isKeyframe);
    waitUntilTaken();
}

// Both last a minute, and run side by side here.
TEST_F(DesktopGiveBack, WhenAPauseRunsOutAsDoesAStrangersPairingPrompt) {
    const auto pausedAt = std::chrono::steady_clock::now();
    viewer->send(Messages::Pause{});
    ViewerDevice strangersDevice = host.makeDevice();
    const auto stranger = host.connect(strangersDevice);
    stranger->hello("Laptop");
    stranger->requestPairing();
    host.waitFor("the prompt", [&] { return host.model().pairPrompt->has_value(); });
    expectEverythingBack();

    // The limit of 75 s catches a pause that goes on too long, and the lower bound of 59 s below
    // one that is ended early.
    host.waitFor("both to run out", [&] { return viewer->isClosed() && stranger->isClosed(); }, 75s);
    EXPECT_GE(std::chrono::steady_clock::now() - pausedAt, 59s);
    EXPECT_TRUE(host.log.contains("Pause expired, closing session"));
    EXPECT_EQ(*host.model().pairPrompt, std::nullopt);
    EXPECT_FALSE(host.model().approvedDevices->contains(strangersDevice.nodeID()));
    host.waitFor("the sessions to end", [&] { return host.model().sessionCount() == 0; });
    // Checked a second time, because the end of a session that had already given everything back
    // must not change the desktop again.
    expectEverythingBack();
}

// A viewer that is killed says no goodbye, and a stranger whose prompt is shown neither: only the connections' idle
// time-out tells the host, which must not keep the screen, the speakers or the prompt for long.
TEST_F(DesktopGiveBack, WhenTheViewerVanishesInputFirstAndTheRestWithinSeconds) {
    ViewerDevice strangersDevice = host.makeDevice();
    const auto stranger = host.connect(strangersDevice);
    stranger->hello("Laptop");
    stranger->requestPairing();
    host.waitFor("the prompt", [&] { return host.model().pairPrompt->has_value(); });

    const auto cutAt = std::chrono::steady_clock::now();
    // The cable stays cut until the end of the test, so no goodbye from either side can get
    // through.
    const Base::Hold silence = host.viewerNetwork.cut("eth0");
    waitUntilInputIsReleased();
    // Shows that the input was let go of because of the silence, ahead of the time-out that ends
    // the session.
    EXPECT_TRUE(host.log.contains("releasing held input"));
    host.waitFor("the connections to time out", [&] { return host.model().sessionCount() == 0; }, 60s);
    // The wait above allows 60 s, so a time-out that is merely too slow fails here and shows how
    // long it took.
    EXPECT_LT(std::chrono::steady_clock::now() - cutAt, 9s);
    EXPECT_EQ(*host.model().pairPrompt, std::nullopt);
    expectEverythingBack();
}

TEST_F(DesktopGiveBack, WhenTheHostQuits) {
    // Takes the model away, so from here on the test may look at the desktop and the viewer but
    // not at host.model().
    host.quit();
    expectEverythingBack();
    // Told, and not left to time out.
    host.waitFor("the viewer to be closed", [&] { return viewer->isClosed(); }, 20s);
}

TEST(DesktopSession, ASlowLinkShedsVideoAndTheHostRecoversWithAKeyframeUnasked) {
    DesktopHost host;
    TestWindow window(host.display.name(), 0, 0, 640, 480);
    std::vector<xcb_pixmap_t> film;
    for (int number = 0; number < 8; ++number) {
        // Uploaded in advance, so that showing a picture costs little and the screen can change
        // completely at each check.
        film.push_back(window.upload(Bitmap::film(640, 480, number * 20)));
    }
    ViewerDevice device = host.makeApprovedDevice();
    const auto viewer = host.share(device);
    // Slowed down after the viewer has been admitted and is watching, so that the limit acts on
    // the video and not on the welcome.
    host.hostNetwork.limitRate("eth0", 2000);

    // The encoder numbers every frame, the channel only those that it sends: the difference was never sent.
    std::int64_t received = 0;
    std::int64_t shed = 0;
    std::size_t shown = 0;
    host.waitFor("frames to be shed, and a keyframe after them", [&] {
        window.show(film[shown++ % film.size()]);
        return std::ranges::any_of(viewer->take<Messages::VideoFrame>(), [&](const Messages::VideoFrame& frame) {
            // With a frame numbered 100, 60 received including this one and 5 lost on the way, 100
            // - 60 - 5 = 35 were shed. Lost frames are taken off because they had been sent.
            shed = frame.header.sequence - ++received - device.lostFrames();
            // A keyframe counts after 30 frames have been shed, which rules out the one that
            // opened the stream. The viewer has not asked for any up to here.
            return frame.header.isKeyframe && shed >= 30;
        });
    });
    viewer->synchronize();

    // Lifts the limit, so that the closing check shows a session that is back to normal and not
    // merely alive.
    host.hostNetwork.run("tc qdisc del dev eth0 root");
    window.fill(0, 0, 640, 480, orange);
    viewer->send(Messages::RequestKeyframe{});
    host.waitForPicture(*viewer, orange);
}

// A measurement is taken by the member initialisers, so declaring an object of this type is what
// reads the current numbers.
struct Footprint {
    std::ptrdiff_t threads = entries("/proc/self/task");
    std::ptrdiff_t descriptors = entries("/proc/self/fd");
    // A weak function that nobody defines has a null address, which tells whether a sanitizer is
    // present. Otherwise the heap is the sum of what is in use in the arenas and in blocks mapped
    // on their own, since large allocations appear in the second figure alone.
    std::size_t heapBytes = __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes()
                                                                    : mallinfo2().uordblks + mallinfo2().hblkhd;

    static std::ptrdiff_t entries(const char* folder) {
        // Reading the folder takes a descriptor itself, but it does so in each snapshot alike and
        // cancels out in the comparison.
        return std::distance(std::filesystem::directory_iterator(folder), {});
    }
};

TEST(DesktopSession, TwoHundredConnectionsLeaveNothingBehind) {
    DesktopHost host({.width = 160, .height = 120});
    ViewerDevice device = host.makeApprovedDevice();
    // A captured log would grow with every connection and be mistaken for memory that the sessions
    // left behind.
    const Base::Hold unrecorded = Base::redirectLog([](auto&&...) {});
    const auto connectAndDrop = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            const auto viewer = host.connect(device);
            const std::uint32_t displayID = viewer->enter().at(0).id;
            // One round in ten asks for the sound as well, so that sound capture is started and
            // stopped among the others.
            viewer->send(Messages::AudioRoute{round % 10 == 0 ? AudioRoute::iPad : AudioRoute::mac});
            if (round % 2 == 0) {
                viewer->watch(displayID);
            } else {
                // The viewer is dropped right after this, so the session may end while its capture
                // is still starting. The even rounds go through watch instead.
                viewer->send(Messages::SelectDisplay{displayID});
            }
        }
        host.waitFor("the sessions to end", [&] { return host.model().sessionCount() == 0; });
    };

    // Warms up first, so that threads, caches and other things made once on first use are part of
    // the baseline.
    connectAndDrop(20);
    {
        // A capture that has run for a second gives the sound server a second link, which stays: made among the 200,
        // it would count as theirs.
        const auto viewer = host.connect(device);
        const std::uint32_t displayID = viewer->enter().at(0).id;
        viewer->send(Messages::AudioRoute{AudioRoute::iPad});
        viewer->watch(displayID);
        // The condition cannot come true, so this simply turns the loop for the given time, and
        // the result is of no interest.
        std::ignore = host.loop.runUntil([] { return false; }, 1500ms);
    }
    // Closed connections linger for two seconds, and would pad the baseline.
    std::ignore = host.loop.runUntil([] { return false; }, 2500ms);
    const Footprint before;
    connectAndDrop(200);

    // A sanitizer counts exactly. The C library counts what its per-thread caches hold as in use.
    const std::size_t allowedGrowth = __sanitizer_get_current_allocated_bytes ? 200 * 256 : 1 << 20;
    // Under a sanitizer 200 × 256 = 51,200 bytes may remain, or 256 a connection, and otherwise 1
    // MiB. Threads and descriptors get no such allowance.
    const auto isBack = [&] {
        const Footprint now;
        return now.threads <= before.threads && now.descriptors <= before.descriptors &&
               now.heapBytes <= before.heapBytes + allowedGrowth;
    };
    // Polls, because the last threads and sockets take a while to go. The exception is caught so
    // that the figures are printed after a failure too.
    EXPECT_NO_THROW(host.waitFor("the footprint to shrink", isBack));
    const Footprint after;
    fmt::print("threads {} → {}, descriptors {} → {}, heap {} → {}\n", before.threads, after.threads,
               before.descriptors, after.descriptors, before.heapBytes, after.heapBytes);
}

} // namespace
} // namespace Testing
