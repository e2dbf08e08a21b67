// The time that each stage of the picture's road takes at 1080p, on a private X server and at 60 frames a second.
// The counters are medians in milliseconds; `sum` is the median of each frame's total.
// A screen at rest costs nothing: with no damage nothing is grabbed, and nothing is encoded once the page is sharp.
// `still` therefore times the frames in between, which code the same page again until it is sharp. `frames` counts the
// frames that were timed.

#include "Platform/Linux/Screen/ScreenGrabber.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "Platform/Linux/Video/PixelConverter.h"
#include "Platform/Linux/Video/X264Compression.h"
#include "WimbraKit/Media/VideoEncoder.h"
#include "support/TestDisplay.h"
#include "support/TestWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

namespace {

using Testing::Bitmap;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int frameRate = 60;
constexpr int warmUpFrames = 45;
constexpr int measuredFrames = 240;
constexpr Platform::RowRange allRows{0, height};

/// Draws the frame with the given number, and answers the rows it drew on.
using Draw = std::function<Platform::RowRange(int number)>;

/// Every second a new page, which nothing changes until the next.
Draw still(Testing::TestWindow& window) {
    constexpr int pageInterval = frameRate;
    // One character more a line breaks the lines elsewhere, which makes another page.
    return [&window, pages = std::array{window.upload(Bitmap::textPage(width, height)),
                                        window.upload(Bitmap::textPage(width + 5, height))}](int number) {
        if (number % pageInterval != 0) {
            return Platform::RowRange{};
        }
        window.show(pages[static_cast<std::size_t>(number / pageInterval % 2)]);
        return allRows;
    };
}

Draw typing(Testing::TestWindow& window) {
    window.show(Bitmap::textPage(width, height));
    return [&window](int number) {
        window.fill(number * 7 % 1900, 500, 6, 14, 0);
        return Platform::RowRange{500, 514};
    };
}

template <int pixelsAFrame>
Draw scrolling(Testing::TestWindow& window) {
    constexpr int travel = pixelsAFrame * (warmUpFrames + measuredFrames);
    return [&window, page = window.upload(Bitmap::textPage(width, height + travel))](int number) {
        window.show(page, number * pixelsAFrame);
        return allRows;
    };
}

Draw film(Testing::TestWindow& window) {
    constexpr int length = 30;
    std::vector<xcb_pixmap_t> frames;
    for (int number = 0; number <= length; ++number) {
        frames.push_back(window.upload(Bitmap::film(width, height, number)));
    }
    return [&window, frames](int number) {
        window.show(frames[static_cast<std::size_t>(std::abs(number % (2 * length) - length))]);
        return allRows;
    };
}

class Road {
public:
    using Figures = std::map<std::string, double>;

    explicit Road(const std::string& displayName) : x_(displayName) {}

    /// Nothing when the picture has not changed and the encoder wants no repeat yet, as on a real host.
    std::optional<Figures> pass(Platform::RowRange rows) {
        const Base::Instant now = Base::ContinuousClock::now();
        if (rows.isEmpty() && !(encoder_.schedule().repeatAt && *encoder_.schedule().repeatAt <= now)) {
            return std::nullopt;
        }
        Figures figures;
        const auto time = [&figures](const char* stage, auto work) {
            const Base::Instant start = Base::ContinuousClock::now();
            work();
            figures[stage] = Base::Seconds(Base::ContinuousClock::now() - start) / 1ms;
            figures["sum"] += figures[stage];
        };
        if (!rows.isEmpty()) {
            time("1_grab", [&] { std::ignore = grabber_.grab({0, 0, width, height}, rows.top, rows.bottom); });
            time("2_convert", [&] { converter_.convert(grabber_.pixels(), rows.top, rows.bottom); });
        }
        frame_.data.clear();
        time("3_encode", [&] { encoder_.encode(converter_.image(), now, false, 0); });
        if (!frame_.data.empty()) {
            time("4_decode", [&] { decoder_->decode(frame_.data); });
            // A view holds on to one picture while the next is drawn.
            std::swap(picture_, otherPicture_);
            time("5_convert_back", [&] { decoder_->draw(picture_); });
        }
        figures["kilobytes"] = static_cast<double>(frame_.data.size()) / 1000;
        return figures;
    }

private:
    Platform::XConnection x_;
    Platform::ScreenGrabber grabber_{x_, {width, height}};
    Platform::PixelConverter converter_{width, height, width, height};
    Platform::X264Compression compression_;
    WimbraKit::EncodedFrame frame_;
    WimbraKit::VideoEncoder encoder_{
        compression_,
        {.width = width, .height = height, .bitRate = 15'000'000, .frameRate = frameRate, .keyframeInterval = 2s},
        [this](WimbraKit::EncodedFrame frame) { frame_ = std::move(frame); }};
    std::unique_ptr<Platform::VideoDecoder> decoder_ =
        Platform::LibavDecoding().makeDecoder(Platform::VideoStandard::h264);
    Platform::Picture picture_;
    Platform::Picture otherPicture_;
};

/// With `timesRepeatsOnly`, only the frames that code an unchanged picture again are counted.
void stages(benchmark::State& state, Draw (*content)(Testing::TestWindow&), bool timesRepeatsOnly = false) {
    const Testing::TestDisplay display({.width = width, .height = height});
    Testing::TestWindow window(display.name(), 0, 0, width, height);
    const Draw draw = content(window);
    Road road(display.name());
    std::ignore = road.pass(allRows);

    const auto start = std::chrono::steady_clock::now();
    int number = 0;
    const auto nextFrame = [&] {
        std::this_thread::sleep_until(start + number * Base::Duration(1s) / frameRate);
        const Platform::RowRange rows = draw(number++);
        std::optional<Road::Figures> figures = road.pass(rows);
        return timesRepeatsOnly && !rows.isEmpty() ? std::nullopt : figures;
    };
    while (number < warmUpFrames) {
        nextFrame();
    }
    std::map<std::string, std::vector<double>> samples;
    for ([[maybe_unused]] auto iteration : state) {
        const std::optional<Road::Figures> figures = nextFrame();
        state.SetIterationTime(figures ? figures->at("sum") / 1000 : 0);
        for (const auto& [name, value] : figures.value_or(Road::Figures{})) {
            samples[name].push_back(value);
        }
    }
    state.counters["frames"] = static_cast<double>(samples["sum"].size());
    for (auto& [name, values] : samples) {
        std::ranges::sort(values);
        state.counters[name] = values[values.size() / 2];
    }
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(measuredFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(stages, still, still, true)->Apply(configure);
BENCHMARK_CAPTURE(stages, small_change, typing)->Apply(configure);
BENCHMARK_CAPTURE(stages, slow_scrolling, scrolling<4>)->Apply(configure);
BENCHMARK_CAPTURE(stages, fast_scrolling, scrolling<25>)->Apply(configure);
BENCHMARK_CAPTURE(stages, film, film)->Apply(configure);

} // namespace
