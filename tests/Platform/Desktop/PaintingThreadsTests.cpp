#include "Platform/Linux/Desktop/PaintingThreads.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

namespace Platform {
namespace {

std::ptrdiff_t threadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
}

/// What a session window and a wallpaper thumbnail do: both large enough for Qt to share the work out.
void paint() {
    const QImage picture(1600, 1000, QImage::Format_RGB32);
    QImage window(1600, 1000, QImage::Format_RGB32);
    for (int round = 0; round < 20; ++round) {
        QPainter painter(&window);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 1500, 900), picture);
        painter.drawImage(0, 0, picture.scaled(500, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
}

TEST(PaintingThreads, TwoThreadsPaintingAtOnceStartNoMoreThreads) {
    keepPaintingThreads();
    const std::ptrdiff_t kept = threadCount();
    EXPECT_GT(kept, 1);

    std::thread background(paint);
    paint();
    background.join();
    EXPECT_EQ(threadCount(), kept);
}

} // namespace
} // namespace Platform
