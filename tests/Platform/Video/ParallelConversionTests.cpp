#include "Platform/Linux/Video/ForkJoin.h"
#include "Platform/Linux/Video/PixelConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace Platform {
namespace {

std::vector<std::uint32_t> noise(int width, int height, std::uint32_t seed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::uint32_t& pixel : pixels) {
        seed = seed * 1'664'525 + 1'013'904'223;
        pixel = seed >> 8;
    }
    return pixels;
}

bool isSame(const VideoImage& left, const VideoImage& right) {
    const auto rowBytes = static_cast<std::size_t>(left.width());
    for (int y = 0; y < left.height(); ++y) {
        if (std::memcmp(left.luma(y), right.luma(y), rowBytes) != 0 ||
            std::memcmp(left.chroma(y), right.chroma(y), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

TEST(ForkJoin, RunsEachPartOnceARoundAndPassesOnAFailure) {
    ForkJoin parts(4);
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(parts.parts()));
    for (int round = 0; round < 100; ++round) {
        parts.run([&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    }
    EXPECT_TRUE(std::ranges::all_of(runs, [](const std::atomic<int>& count) { return count == 100; }));

    const auto failLast = [&](int part) {
        if (part == parts.parts() - 1) {
            throw std::runtime_error("part failed");
        }
    };
    EXPECT_THROW(parts.run(failLast), std::runtime_error);
    // The failure is not handed to the next round.
    EXPECT_NO_THROW(parts.run([](int) {}));
}

TEST(ForkJoin, SplitsRowsIntoAlignedRunsThatCoverThemAll) {
    const ForkJoin parts(4);
    for (const auto [top, bottom, alignment] : {std::tuple{0, 1080, 2}, {6, 20, 2}, {0, 3, 1}, {0, 0, 2}}) {
        const std::vector<int> bounds = parts.split(top, bottom, alignment);
        ASSERT_EQ(bounds.size(), static_cast<std::size_t>(parts.parts()) + 1);
        EXPECT_EQ(bounds.front(), top);
        EXPECT_EQ(bounds.back(), bottom);
        EXPECT_TRUE(std::ranges::is_sorted(bounds));
        for (std::size_t part = 1; part + 1 < bounds.size(); ++part) {
            EXPECT_TRUE(bounds[part] % alignment == 0 || bounds[part] == bottom) << top << " " << bottom;
        }
    }
}

/// The threads that share a screen's conversion must neither leave rows out nor trample each other's scaling rows.
TEST(PixelConverter, ConvertsAWholeScreenInPartsAsItDoesRowByRow) {
    struct Case {
        int sourceWidth, sourceHeight, width, height;
    };
    for (const auto [sourceWidth, sourceHeight, width, height] :
         {Case{640, 482, 640, 482}, {641, 481, 640, 480}, {1280, 721, 640, 360}}) {
        const std::vector<std::uint32_t> before = noise(sourceWidth, sourceHeight, 1);
        std::vector<std::uint32_t> after = before;
        const std::vector<std::uint32_t> changed = noise(sourceWidth, sourceHeight, 2);
        // Taller than a part, and from an odd row into the middle.
        const int top = 101;
        const int bottom = sourceHeight * 3 / 4;
        std::copy(changed.begin() + top * sourceWidth, changed.begin() + bottom * sourceWidth,
                  after.begin() + top * sourceWidth);

        PixelConverter whole(sourceWidth, sourceHeight, width, height);
        whole.convert(before.data(), 0, sourceHeight);
        whole.convert(after.data(), top, bottom);

        PixelConverter rowByRow(sourceWidth, sourceHeight, width, height);
        for (int row = 0; row < sourceHeight; ++row) {
            rowByRow.convert(after.data(), row, row + 1);
        }
        EXPECT_TRUE(isSame(whole.image(), rowByRow.image())) << sourceWidth << " × " << sourceHeight;
    }
}

} // namespace
} // namespace Platform
