#pragma once

#include "Platform/Linux/Video/ForkJoin.h"
#include "Platform/VideoImage.h"

#include <cstdint>
#include <vector>

namespace Platform {

/// How an image differs from the one before it, block by block.
struct ImageChange {
    struct Block {
        bool isChanged = false;
        /// The block is a piece of the previous image that moved by `scroll`.
        bool isScrolled = false;
        /// The root mean square difference between neighbouring pixels: what it takes to code the block afresh.
        std::uint8_t detail = 0;
        /// The root mean square difference from the previous image, in place or scrolled.
        std::uint8_t residual = 0;
    };

    int columns = 0;
    /// In raster order.
    std::vector<Block> blocks;
    int changedBlocks = 0;
    /// How many pixels further down the previous image had the content that moved; 0 when nothing scrolled.
    int scroll = 0;

    [[nodiscard]] bool coversMostOfImage() const { return changedBlocks > std::ssize(blocks) / 2; }
};

/// Compares each image of a stream with the previous one, so that the encoder can skip what stood still, search far
/// only while something scrolls, and know a frame's cost before coding it. It looks at pixels, not at damage reports:
/// compositors report the whole screen for a blinking caret.
///
/// Owned by one compressor and used on its thread.
class ChangeAnalyzer {
public:
    ChangeAnalyzer(int width, int height);

    /// The answer is valid until the next call. The first image is compared with black.
    const ImageChange& analyze(const VideoImage& image);

private:
    void findChangedBlocks(const VideoImage& image);
    /// Finds the changed blocks among the block rows from `first` up to `end`, and adds their rows to `rows`.
    [[nodiscard]] int findChangedBlocks(const VideoImage& image, int first, int end, std::vector<int>& rows);
    [[nodiscard]] int findScroll(const VideoImage& image) const;
    [[nodiscard]] int findOrigin(const VideoImage& image, int x, int y) const;
    void measure(const VideoImage& image, int x, int y, ImageChange::Block& block) const;
    void remember(const VideoImage& image);

    VideoImage previous_;
    ImageChange change_;
    std::vector<int> changedRows_;
    /// A whole screen takes several times as long as the memory allows for one core.
    ForkJoin parts_;
    /// For each part, the changed block rows it found.
    std::vector<std::vector<int>> changedRowsOfPart_;
};

} // namespace Platform
