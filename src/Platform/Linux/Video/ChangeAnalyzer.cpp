/*
 * Marks the blocks of an image that differ from the image before, looks for one vertical scroll
 * distance that explains them, and rates each changed block by its luma. The steps depend on each
 * other: the changed blocks vote on the scroll, the scroll decides what the measuring compares
 * with, and the copy into `previous_` comes last because all earlier steps read the old pixels.
 * The list of changed block rows lets measuring and copying skip the rest. Rows are shared among
 * threads, and no two threads write the same block.
 */
#include "Platform/Linux/Video/ChangeAnalyzer.h"

#include "Platform/Linux/Video/Vectorized.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>

namespace Platform {
namespace {

constexpr int side = VideoImage::blockSize;

constexpr int longestScroll = 256;
constexpr int scrollProbes = 32;
constexpr int agreeingProbes = 4;
// A change of fewer blocks is cheap however it is coded.
constexpr int smallestScrolledArea = 128;
constexpr int mostParts = 4;
/// Fewer block rows are not worth waking another thread for.
constexpr int rowsWorthSharing = 4;

bool differs(const std::uint8_t* left, const std::uint8_t* right, std::ptrdiff_t stride, int rows) {
    for (int row = 0; row < rows; ++row) {
        if (std::memcmp(left + row * stride, right + row * stride, side) != 0) {
            return true;
        }
    }
    return false;
}

/// Reads every other row, and never the last one.
[[gnu::always_inline]] inline float meanSquareDifference(const std::uint8_t* left, const std::uint8_t* right,
                                                         std::ptrdiff_t stride) {
    constexpr int samples = side * side / 2;
    std::array<std::uint8_t, samples> leftSamples;
    std::array<std::uint8_t, samples> rightSamples;
    // Leaving out the last row lets `measure` pass a pointer one row down or one sample to the
    // right: even at the image's last block the reads end inside it.
    for (int row = 0; row < side / 2; ++row) {
        std::memcpy(leftSamples.data() + row * side, left + 2 * row * stride, side);
        std::memcpy(rightSamples.data() + row * side, right + 2 * row * stride, side);
    }
    // The sum reaches at most 255 * 255 * `samples`, which fits an int up to a `side` of 256.
    int sum = 0;
    for (std::size_t index = 0; index < samples; ++index) {
        const int difference = leftSamples[index] - rightSamples[index];
        sum += difference * difference;
    }
    return static_cast<float>(sum) / samples;
}

// Rounds to the nearest integer: 30 gives 5, 31 gives 6. The largest mean square, 255 * 255, gives
// 255, so the cast cannot overflow.
std::uint8_t root(float meanSquare) {
    return static_cast<std::uint8_t>(std::sqrt(meanSquare) + 0.5F);
}

} // namespace

ChangeAnalyzer::ChangeAnalyzer(int width, int height)
    : previous_(width, height), parts_(mostParts), changedRowsOfPart_(static_cast<std::size_t>(parts_.parts())) {
    change_.columns = previous_.blockColumns();
    change_.blocks.resize(static_cast<std::size_t>(previous_.blockColumns() * previous_.blockRows()));
}

const ImageChange& ChangeAnalyzer::analyze(const VideoImage& image) {
    findChangedBlocks(image);
    change_.scroll = findScroll(image);
    const int changedRows = static_cast<int>(changedRows_.size());
    // A row number occurs once in `changedRows_`, so parts write to different blocks without a
    // lock.
    parts_.share(0, changedRows, 1, rowsWorthSharing, [&](int, int first, int end) {
        for (const int row : std::span(changedRows_).subspan(first, end - first)) {
            ImageChange::Block* blocks = change_.blocks.data() + row * change_.columns;
            for (int column = 0; column < change_.columns; ++column) {
                if (blocks[column].isChanged) {
                    measure(image, column * side, row * side, blocks[column]);
                }
            }
        }
    });
    // Only now: a scrolled block was compared with another row of the previous image.
    remember(image);
    return change_;
}

// Each part fills its own list and count. Joining them in part order leaves `changedRows_`
// ascending, as if one thread had searched.
void ChangeAnalyzer::findChangedBlocks(const VideoImage& image) {
    std::vector<int> changedBlocksOfPart(changedRowsOfPart_.size());
    parts_.share(0, image.blockRows(), 1, rowsWorthSharing, [&](int part, int first, int end) {
        const auto index = static_cast<std::size_t>(part);
        // The images must keep the constructor's size. The row count is then constant, so either
        // all parts clear their lists each time, or only part 0 ever runs and the other lists stay
        // empty.
        changedRowsOfPart_[index].clear();
        changedBlocksOfPart[index] = findChangedBlocks(image, first, end, changedRowsOfPart_[index]);
    });
    changedRows_.clear();
    change_.changedBlocks = 0;
    for (std::size_t part = 0; part < changedRowsOfPart_.size(); ++part) {
        std::ranges::copy(changedRowsOfPart_[part], std::back_inserter(changedRows_));
        change_.changedBlocks += changedBlocksOfPart[part];
    }
}

int ChangeAnalyzer::findChangedBlocks(const VideoImage& image, int first, int end, std::vector<int>& rows) {
    const std::ptrdiff_t stride = image.stride();
    const auto rowBytes = static_cast<std::size_t>(stride * side);
    int changedBlocks = 0;
    ImageChange::Block* block = change_.blocks.data() + first * change_.columns;
    for (int row = first; row < end; ++row) {
        const int y = row * side;
        // One comparison over the whole block row settles the common case of nothing changed.
        // Chroma has the same stride but half the rows, hence half the bytes.
        const bool isRowChanged = std::memcmp(image.luma(y), previous_.luma(y), rowBytes) != 0 ||
                                  std::memcmp(image.chroma(y), previous_.chroma(y), rowBytes / 2) != 0;
        if (isRowChanged) {
            rows.push_back(row);
        }
        // `block` moves on once per `side` bytes of stride, so the stride must be exactly `columns
        // * side` for blocks and pixels to stay in step.
        for (int x = 0; x < stride; x += side, ++block) {
            block->isChanged =
                isRowChanged && (differs(image.luma(y) + x, previous_.luma(y) + x, stride, side) ||
                                 differs(image.chroma(y) + x, previous_.chroma(y) + x, stride, side / 2));
            // `detail` is not reset: an unchanged block still has the pixels it was last measured
            // with.
            block->isScrolled = false;
            block->residual = 0;
            changedBlocks += block->isChanged ? 1 : 0;
        }
    }
    return changedBlocks;
}

/// Lets a sample of the changed blocks vote on where they came from.
int ChangeAnalyzer::findScroll(const VideoImage& image) const {
    if (change_.changedBlocks < smallestScrolledArea) {
        return 0;
    }
    // An odd spacing keeps the probes from lining up in one column.
    const int spacing = change_.changedBlocks / scrollProbes | 1;
    // One counter for each distance from -256 to 256, stored at `distance + longestScroll`.
    std::array<int, 2 * longestScroll + 1> votes{};
    int seen = 0;
    // With 1000 changed blocks the spacing is 1000 / 32 | 1 = 31, so the 31st, 62nd and so on are
    // probed. `seen` counts changed blocks only. The first distance to collect four votes wins,
    // and the remaining probes, each a long search, are saved.
    for (int index = 0; index < std::ssize(change_.blocks); ++index) {
        if (!change_.blocks[static_cast<std::size_t>(index)].isChanged || ++seen % spacing != 0) {
            continue;
        }
        const int distance = findOrigin(image, index % change_.columns * side, index / change_.columns * side);
        if (distance != 0 && ++votes[static_cast<std::size_t>(distance + longestScroll)] == agreeingProbes) {
            return distance;
        }
    }
    return 0;
}

/// The distance to the nearest copy of a block in its column of the previous image, or 0.
int ChangeAnalyzer::findOrigin(const VideoImage& image, int x, int y) const {
    const std::ptrdiff_t stride = image.stride();
    const std::uint8_t* block = image.luma(y) + x;
    // Compares the block with itself one row down; `side - 1` rows keep that within the block.
    if (!differs(block, block + stride, stride, side - 1)) {
        return 0; // Its rows are all alike, so it would match at many distances.
    }
    // Tries +1, -1, +2, -2 and so on, so the nearest match wins, and the one further down on a
    // tie. The bounds are tested before the old image is read.
    for (int reach = 1; reach <= longestScroll; ++reach) {
        for (const int distance : {reach, -reach}) {
            const int top = y + distance;
            if (top >= 0 && top + side <= image.height() && !differs(block, previous_.luma(top) + x, stride, side)) {
                return distance;
            }
        }
    }
    return 0;
}

void ChangeAnalyzer::measure(const VideoImage& image, int x, int y, ImageChange::Block& block) const {
    const std::ptrdiff_t stride = image.stride();
    const std::uint8_t* pixels = image.luma(y) + x;
    // The geometric mean of both directions lets the smoother one dominate: mean squares of 400
    // and 4 give 40, so a detail of 6, where their plain average would give 14. If one direction
    // is perfectly flat, the detail is 0.
    const float across = vectorized<meanSquareDifference>(pixels, pixels + 1, stride);
    const float down = vectorized<meanSquareDifference>(pixels, pixels + stride, stride);
    // Prediction follows the smoother direction, so a plain edge costs little.
    block.detail = root(std::sqrt(across * down));

    // A block whose origin would lie partly outside the image does not count as scrolled, and
    // neither does one that fails to match exactly; both are measured in place.
    const int top = y + change_.scroll;
    block.isScrolled = change_.scroll != 0 && top >= 0 && top + side <= image.height() &&
                       !differs(pixels, previous_.luma(top) + x, stride, side);
    // A scrolled block keeps the residual of 0 set by `findChangedBlocks`. Only luma is measured,
    // so a change in chroma alone also gives 0.
    if (!block.isScrolled) {
        block.residual = root(vectorized<meanSquareDifference>(pixels, previous_.luma(y) + x, stride));
    }
}

// Rows not in the list are already byte for byte equal, so copying the changed ones makes
// `previous_` a full copy of the image.
void ChangeAnalyzer::remember(const VideoImage& image) {
    const auto rowBytes = static_cast<std::size_t>(image.stride() * side);
    parts_.share(0, static_cast<int>(changedRows_.size()), 1, rowsWorthSharing, [&](int, int first, int end) {
        for (const int row : std::span(changedRows_).subspan(first, end - first)) {
            std::memcpy(previous_.luma(row * side), image.luma(row * side), rowBytes);
            std::memcpy(previous_.chroma(row * side), image.chroma(row * side), rowBytes / 2);
        }
    });
}

} // namespace Platform
