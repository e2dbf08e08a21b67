/*
 * Runs the screen sharing path from an X server to a decoded picture and compares pixels at chosen
 * points. A DisplayStreamer captures and compresses one display; its messages are posted to the
 * event loop, where the bytes are collected and the frame goes to the inherited receiver. Tests
 * draw in a TestWindow, then wait with shows until the colour arrives, because a frame comes some
 * time after the drawing. Windows and exclusions that matter to the first frame have to be set up
 * before start.
 */
#include "Cavuno/Media/DisplayStreamer.h"
#include "Platform/Linux/Screen/X11Displays.h"
#include "Platform/Linux/Screen/X11ScreenCapture.h"
#include "Platform/Linux/Video/X264Compression.h"
#include "VideoReceiver.h"
#include "support/Await.h"
#include "support/FakeSoundCapture.h"
#include "support/FakeUserDefaults.h"
#include "support/TestDisplay.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace Cavuno {
namespace {

using namespace WimbraKit;
using Testing::TestDisplay;
using Testing::TestWindow;

constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x00FF00;
constexpr std::uint32_t blue = 0x0000FF;
constexpr std::uint32_t black = 0;

/// From a real X server to the viewer's picture.
struct Sharing : VideoReceiver {
    explicit Sharing(const TestDisplay::Options& options = {}) : server(options) {}

    // Returns once the streamer has started. The index refers to the current display list, and at
    // throws if it is out of range, so a test that adds an output waits for the list to grow
    // first.
    void start(std::size_t displayIndex = 0, std::optional<int> maxHeight = {}) {
        streamer.emplace(
            DisplayStreamer::Services{displays, capture, compression, sound},
            DisplayStreamer::Options{
                .displayID = displays.list().at(displayIndex).id, .bitRate = 15'000'000, .maxHeight = maxHeight},
            [this](Message message) {
                // The message is captured by copy because the task runs after this callback has
                // returned. Since stream, the picture and stopCount change only in loop tasks,
                // tests can read them between runs of the loop without a lock.
                loop.post([this, message] {
                    Base::append(stream, message.as<Messages::VideoFrame>()->data);
                    receive(*message.as<Messages::VideoFrame>());
                });
            },
            [this](DisplayStreamer&, std::exception_ptr) { loop.post([this] { ++stopCount; }); });
        Testing::await(loop, streamer->start());
    }

    ~Sharing() {
        // The order matters: with the streamer gone first, drain can run the tasks it had still
        // posted while the members they use through this are alive.
        streamer.reset();
        loop.drain();
    }

    void xrandr(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "xrandr");
        Testing::run(server.command(arguments));
    }

    [[nodiscard]] bool hasStopped() {
        // Compares with exactly one, so two reports that arrive together don't pass for a single
        // stop.
        return loop.runUntil([this] { return stopCount == 1; });
    }

    // Declared ahead of displays and capture, whose initialisers need its name. The streamer comes
    // last and is therefore destroyed before the services it was given.
    TestDisplay server;
    Testing::FakeUserDefaults defaults;
    Platform::X11Displays displays{loop, defaults, server.name()};
    Platform::X11ScreenCapture capture{server.name()};
    Platform::X264Compression compression;
    Testing::FakeSoundCapture sound;
    Base::Bytes stream;
    int stopCount = 0;
    std::optional<DisplayStreamer> streamer;
};

TEST(ScreenSharing, ColoursArriveRightInAStreamThatOthersCanRead) {
    Sharing sharing;
    TestWindow window(sharing.server.name(), 0, 0, 1280, 720);
    sharing.start();
    const std::vector<std::uint32_t> colors{red,      green,    blue,     0xFFFF00, 0x00FFFF, 0xFF00FF,
                                            0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x101010, black};
    for (int index = 0; const std::uint32_t color : colors) {
        window.fill(index * 100, index * 50, 100, 100, color);
        EXPECT_TRUE(sharing.shows(index * 100 + 50, index * 50 + 50, color)) << std::hex << color;
        ++index;
    }

    const Testing::TemporaryFolder folder;
    Testing::writeText(folder / "screen.h264", Base::asText(sharing.stream));
    // The expected line says, in the order asked for: High profile, no B-frames, 4:2:0 chroma,
    // limited range, BT.709 matrix, the sRGB transfer curve and BT.709 primaries. A player that
    // assumed other values would show other colours.
    EXPECT_EQ(
        Testing::run({{"ffprobe", "-v", "error", "-of", "csv=p=0", "-show_entries",
                       "stream=profile,has_b_frames,pix_fmt,color_range,color_space,color_transfer,color_primaries",
                       folder / "screen.h264"}}),
        "High,0,yuv420p,tv,bt709,iec61966-2-1,bt709\n");
}

TEST(ScreenSharing, AScaledScreenShowsSmallChangesInTheRightPlace) {
    Sharing sharing;
    TestWindow window(sharing.server.name(), 0, 0, 1280, 720);
    window.fill(0, 0, 1280, 720, green);
    sharing.start(0, 480);
    // Waiting for the full green picture first makes the blue square a small change of its own.
    // The point lies near the bottom right corner of a picture about 853 by 480.
    ASSERT_TRUE(sharing.shows(851, 479, green));
    EXPECT_EQ(sharing.layer.picture()->height, 480);

    // The scale is 480 / 720, or two thirds, so the square covers 400 to 440 across and 200 to 240
    // down. The point (420, 220) is its centre, and (420, 260) lies 20 pixels below it.
    window.fill(600, 300, 60, 60, blue);
    EXPECT_TRUE(sharing.shows(420, 220, blue));
    EXPECT_TRUE(sharing.shows(420, 260, green));
}

// A whole screen is copied in bands, each converted while the server copies the next; the stripes do not line up with
// them, and a band left out or read from the wrong place would show another colour.
TEST(ScreenSharing, AWholeScreenArrivesRightInEveryBandScaledOrNot) {
    const std::vector<std::uint32_t> stripes{red, green, blue, 0xFFFF00, 0x00FFFF};
    for (const std::optional<int> height : {std::optional<int>(), std::optional<int>(480)}) {
        Sharing sharing;
        TestWindow window(sharing.server.name(), 0, 0, 1280, 720);
        window.fill(0, 0, 1280, 720, black);
        sharing.start(0, height);
        ASSERT_TRUE(sharing.shows(640, 10, black));

        Testing::Bitmap picture = Testing::Bitmap::filled(1280, 720, black);
        const int stripe = 720 / static_cast<int>(stripes.size());
        for (int index = 0; const std::uint32_t color : stripes) {
            picture.fill(0, index++ * stripe, 1280, stripe, color);
        }
        window.show(picture);
        const double scale = height.value_or(720) / 720.0;
        const auto at = [scale](int x, int y) {
            return std::pair(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        const auto [lastX, lastY] = at(1000, 712);
        // Row 712 is in the last stripe, 712 / 144 = 4. Once its colour is there, the rows above
        // are read from the same picture without waiting, so a band that lagged behind would be
        // noticed.
        ASSERT_TRUE(sharing.shows(lastX, lastY, stripes.back()));
        for (int row = 8; row < 720; row += 16) {
            const std::uint32_t color = stripes[static_cast<std::size_t>(row / stripe)];
            const auto [x, y] = at(1000, row);
            // Leaves out rows near a stripe's edge, where scaling and shared chroma mix two
            // colours. With stripes of 144 rows, row 152 is compared (152 % 144 = 8) and row 136
            // is not.
            if (row % stripe >= 8 && row % stripe < stripe - 8) {
                EXPECT_LE(Testing::colorDistance(sharing.layer.picture()->at(x, y), color), 4)
                    << "row " << row << " of " << height.value_or(720);
            }
        }
    }
}

TEST(ScreenSharing, WorksOnAnOddScreenWithoutSharedMemoryOrRandR) {
    Sharing sharing({.width = 641, .height = 363, .arguments = {"-extension", "MIT-SHM", "-extension", "RANDR"}});
    TestWindow window(sharing.server.name(), 0, 0, 641, 363);
    sharing.start();
    window.fill(600, 320, 41, 43, red);
    EXPECT_TRUE(sharing.shows(639, 361, red));
    // 4:2:0 chroma needs even sizes, so the odd last column is dropped, and column 639 sampled
    // above is the last one left.
    EXPECT_EQ(sharing.layer.picture()->width, 640);
}

TEST(ScreenSharing, AnExcludedWindowIsNeverSeenNotEvenWhatItLeavesBehind) {
    Sharing sharing;
    // It never repaints, so the secret's pixels stay on the screen when its window moves on.
    TestWindow desktop(sharing.server.name(), 0, 0, 1280, 720);
    desktop.fill(0, 0, 1280, 720, green);
    TestWindow secret(sharing.server.name(), 100, 100, 200, 200);
    // Taken before the window is painted red and before the capture starts, so no frame can
    // precede it. It lasts until the hold is released.
    Base::Hold exclusion = sharing.capture.exclude(secret.id());
    secret.fill(0, 0, 200, 200, red);
    bool wasSeen = false;
    // Looks through the whole picture at each change, not just the changed rows, and wasSeen stays
    // true once set, so even one brief red frame fails the test.
    const Base::Hold watch = sharing.layer.watch([&](Platform::RowRange) {
        const auto isRed = [](std::uint32_t pixel) { return Testing::colorDistance(pixel, red) < 100; };
        wasSeen = wasSeen || std::ranges::any_of(sharing.layer.picture()->pixels, isRed);
    });
    sharing.start();
    ASSERT_TRUE(sharing.shows(50, 50, green));
    EXPECT_TRUE(sharing.shows(200, 200, black));

    // Only the left 100 columns of the window remain on the screen, from 1180 to 1279, and the
    // point checked at x = 1230 is among them.
    secret.move(1180, 400);
    desktop.fill(0, 0, 1280, 720, blue);
    EXPECT_TRUE(sharing.shows(1230, 500, black));
    EXPECT_TRUE(sharing.shows(200, 200, blue));

    // Hidden before the exclusion ends, as a visible window would then be captured like any other.
    // Its red pixels remain until the desktop is filled again and must not show either.
    secret.hide();
    exclusion.release();
    desktop.fill(0, 0, 1280, 720, green);
    EXPECT_TRUE(sharing.shows(1230, 500, green));
    EXPECT_FALSE(wasSeen);
}

TEST(ScreenSharing, SurvivesModeChangesAndReportsAVanishedOutput) {
    Sharing sharing({.server = TestDisplay::Server::dummy});
    sharing.xrandr({"--addmode", "DUMMY1", "1024x768"});
    sharing.xrandr({"--addmode", "DUMMY1", "800x600"});
    sharing.xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"});
    ASSERT_TRUE(sharing.loop.runUntil([&] { return sharing.displays.list().size() == 2; }));
    TestWindow window(sharing.server.name(), 0, 0, 2400, 800);
    window.fill(1280, 0, 100, 100, red);
    sharing.start(1);
    ASSERT_TRUE(sharing.shows(50, 50, red));

    sharing.xrandr({"--output", "DUMMY1", "--mode", "800x600"});
    window.fill(0, 0, 2400, 800, blue);
    sharing.streamer->requestKeyframe();
    sharing.xrandr({"--output", "DUMMY1", "--mode", "1024x768", "--pos", "1300x0"});
    // The output now begins at x = 1300, so this strip is columns 0 to 15 of its picture. Were the
    // old origin of 1280 still in use, column 8 would show the blue at 1288.
    window.fill(1300, 0, 16, 100, green);
    EXPECT_TRUE(sharing.shows(8, 50, green));
    EXPECT_EQ(sharing.stopCount, 0);

    sharing.xrandr({"--output", "DUMMY1", "--off"});
    EXPECT_TRUE(sharing.hasStopped());
}

TEST(ScreenSharing, ReportsTheEndOfTheServer) {
    // As the application does: XCB can be caught writing to the socket just as the server closes it.
    std::signal(SIGPIPE, SIG_IGN);
    Sharing sharing;
    sharing.start();
    ASSERT_TRUE(sharing.shows(0, 0, black));
    sharing.server.server().signal(SIGTERM);
    EXPECT_TRUE(sharing.hasStopped());
    EXPECT_TRUE(sharing.loop.runUntil([&] { return sharing.displays.list().empty(); }));
    // With the server gone, opening a capture has to throw rather than hand back a stream that
    // never delivers.
    EXPECT_THROW(std::ignore = sharing.capture.open(1, {16, 16}), std::runtime_error);
}

} // namespace
} // namespace Cavuno
