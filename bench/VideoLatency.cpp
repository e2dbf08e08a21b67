// From drawing on a private X server until the viewer's display layer has those pixels, through the real streamer and
// all its threads, but without a network or a window. The counters are in milliseconds and in frames a second.

#include "Cavuno/Media/DisplayLayer.h"
#include "Cavuno/Media/DisplayStreamer.h"
#include "Platform/Linux/Screen/X11Displays.h"
#include "Platform/Linux/Screen/X11ScreenCapture.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "Platform/Linux/Video/X264Compression.h"
#include "support/Await.h"
#include "support/FakeSoundCapture.h"
#include "support/FakeUserDefaults.h"
#include "support/TestDisplay.h"
#include "support/TestWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using Testing::Bitmap;

// At 60 a second these frames take four seconds. Their numbers must fit into the bits below, and
// ten bits reach 1023.
constexpr int frameCount = 240;
constexpr int scrollStep = 8;
// Down the left edge of the page, cells of one scroll step spell out their own position in binary.
constexpr int bitCount = 10;
constexpr int bitWidth = 32;

// The page is 240 * 8 = 1920 rows taller than the screen, so that the last scroll position still
// fills it. Scrolled by number * 8 rows, the page has that number's cells at the very top. Number
// 5 has bits 0 and 2 white and the others black.
Bitmap numberedPage(int width, int height) {
    Bitmap page = Bitmap::textPage(width, height + frameCount * scrollStep);
    for (int number = 0; number <= frameCount; ++number) {
        for (int bit = 0; bit < bitCount; ++bit) {
            page.fill(bit * bitWidth, number * scrollStep, bitWidth, scrollStep, number >> bit & 1 ? 0xFFFFFF : 0);
        }
    }
    return page;
}

int numberShown(const Platform::Picture& picture, int screenWidth) {
    int number = 0;
    for (int bit = 0; bit < bitCount; ++bit) {
        // Looks at the middle of each cell, scaled in case the picture is not as wide as the
        // screen. At full width, bit 3 is read at 3 * 32 + 16 = 112. Row 2 lies inside the eight
        // rows of the cell.
        const int x = (bit * bitWidth + bitWidth / 2) * picture.width / screenWidth;
        // Green alone decides, against a threshold near half, so that the losses of video coding
        // do not flip a bit.
        number |= (picture.at(x, 2) & 0xFF00) > 0x8000 ? 1 << bit : 0;
    }
    return number;
}

/// The whole screen scrolls, or only the strip with the number does.
void latency(benchmark::State& state, int width, int height, bool isFullScreen) {
    const Testing::TestDisplay server({.width = width, .height = height});
    const Bitmap page = numberedPage(width, height);
    Testing::TestWindow desktop(server.name(), 0, 0, width, height);
    // The small window is 320 by 8 pixels, just the number's cells. It lies over a desktop that
    // shows the same page, so the rest of the screen stays still.
    Testing::TestWindow window(server.name(), 0, 0, isFullScreen ? width : bitCount * bitWidth,
                               isFullScreen ? height : scrollStep);
    const xcb_pixmap_t pixmap = window.upload(page);
    desktop.show(pixmap);
    window.show(pixmap);

    Base::EventLoop loop;
    Testing::FakeUserDefaults defaults;
    const Platform::X11Displays displays(loop, defaults, server.name());
    Platform::X11ScreenCapture capture(server.name());
    Platform::X264Compression compression;
    Testing::FakeSoundCapture sound;
    Platform::LibavDecoding decoding;
    Cavuno::SampleBufferAssembler assembler;
    Cavuno::DisplayLayer layer(loop, decoding);
    const auto receive = [&](WimbraKit::Message message) {
        // Frames are passed on to the loop, so the assembler and the layer are used only there,
        // whichever thread delivers the message.
        loop.post([&, frame = std::get<WimbraKit::Messages::VideoFrame>(std::move(message))] {
            layer.enqueue(assembler.assemble(frame.header, frame.data).value());
        });
    };
    // Taken before the streamer is built, so the first picture's time includes setting it up and
    // starting it.
    const Base::Instant begun = loop.now();
    Cavuno::DisplayStreamer streamer({displays, capture, compression, sound},
                                     {.displayID = displays.list().at(0).id, .bitRate = 15'000'000}, receive,
                                     [&](auto&, auto) { std::abort(); });
    Testing::await(loop, streamer.start());
    std::ignore = loop.runUntil([&] { return layer.picture() != nullptr; });
    state.counters["first_picture"] = Base::Seconds(loop.now() - begun) / 1ms;

    // The second of lead time lets all strokes be scheduled before the first is due, and keeps the
    // start-up out of the delays.
    const Base::Instant start = loop.now() + 1s;
    // Written on the painter's thread and read on the loop, hence atomic. There is a slot for each
    // number that ten bits can spell.
    std::vector<std::atomic<Base::Instant>> drawn(1 << bitCount);
    Base::EventThread painter("painter");
    std::vector<Base::Hold> strokes;
    for (int number = 1; number <= frameCount; ++number) {
        strokes.push_back(painter.postAt(start + number * Base::Duration(1s) / 60, [&, number] {
            // The time is stored before the window is drawn, so it is there when the pixels
            // arrive, and the drawing itself counts towards the delay.
            drawn[static_cast<std::size_t>(number)] = painter.now();
            window.show(pixmap, number * scrollStep);
        }));
    }
    std::vector<double> delays;
    int last = 0;
    const Base::Hold watch = layer.watch([&](Platform::RowRange) {
        // Counts a number once, when it first shows, and passes over repeated pictures and misread
        // numbers above 240. If 9 follows 7, frame 8 yields no delay and lowers `shown`.
        if (const int number = numberShown(*layer.picture(), width); number > last && number <= frameCount) {
            last = number;
            delays.push_back(Base::Seconds(loop.now() - drawn[static_cast<std::size_t>(number)].load()) / 1ms);
        }
    });
    for ([[maybe_unused]] auto iteration : state) {
        if (!loop.runUntil([&] { return last == frameCount; })) {
            state.SkipWithError("the last frame never showed");
        }
    }
    // Drawing stops first, then the streamer; the drain then runs the frames still posted while
    // the layer and the assembler that they refer to exist.
    painter.stop();
    Testing::await(loop, streamer.stop());
    loop.drain();

    if (!delays.empty()) {
        std::ranges::sort(delays);
        state.counters["median"] = delays[delays.size() / 2];
        // Of 240 sorted delays this takes index 228. The index stays below the size for any list
        // that is not empty.
        state.counters["p95"] = delays[delays.size() * 95 / 100];
        // The share of frames that showed, times the drawing rate: 180 of 240 give 45 a second.
        state.counters["shown"] = 60.0 * static_cast<double>(delays.size()) / frameCount;
    }
}

BENCHMARK_CAPTURE(latency, small_change, 1920, 1080, false)->Iterations(1);
BENCHMARK_CAPTURE(latency, scrolling, 1920, 1080, true)->Iterations(1);
BENCHMARK_CAPTURE(latency, small_change_4k, 3840, 2160, false)->Iterations(1);
BENCHMARK_CAPTURE(latency, scrolling_4k, 3840, 2160, true)->Iterations(1);

} // namespace
