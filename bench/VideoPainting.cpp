// What it costs the main thread to put one whole picture into a window's backing store.

#include "Cavuno/Views/Session/PicturePainting.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <numeric>

namespace {

void paint(benchmark::State& state, QSize video, QSize view) {
    Platform::Picture picture{video.width(), video.height(), video.width()};
    picture.pixels.resize(static_cast<std::size_t>(video.width() * video.height()));
    // Gives each pixel its own colour. Even 3840 * 2160 = 8,294,400 steps stay below 2^24, so the
    // count never carries into the top byte and all pixels remain opaque.
    std::iota(picture.pixels.begin(), picture.pixels.end(), 0xFF000000u);
    QImage store(view, QImage::Format_RGB32);
    for ([[maybe_unused]] auto each : state) {
        // The painter is made anew in each pass, so its setup and the fitting of the rectangle are
        // part of the measured time.
        QPainter painter(&store);
        Cavuno::paintPicture(painter, picture, Cavuno::fittedPixels(picture, store.rect()));
    }
}

BENCHMARK_CAPTURE(paint, sameSize, QSize(1920, 1080), QSize(1920, 1080))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paint, defaultWindow, QSize(1920, 1080), QSize(1280, 800))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paint, maximised, QSize(1920, 1080), QSize(1920, 1020))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(paint, enlarged, QSize(1280, 720), QSize(1920, 1080))->Unit(benchmark::kMillisecond);
// Here the width shrinks to a third, 3840 to 1280, and the height to 800 of 2160.
BENCHMARK_CAPTURE(paint, belowHalfSize, QSize(3840, 2160), QSize(1280, 800))->Unit(benchmark::kMillisecond);

} // namespace
