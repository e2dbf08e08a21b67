/*
 * Estimates a frame's bytes by adding up, block by block, figures from a table indexed by
 * quantizer and signal level. `follow` has to run first for each image, since it gives `shown_` an
 * entry per block and shifts the entries with a scroll; `deltaBytes` then compares against them.
 * `coded` records the outcome, so predictions for the same frame must be asked for before it.
 */
#include "Platform/Linux/Video/SizeModel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Platform {
namespace {

/// By quantizer and then by a block's root mean square.
using CostTable = std::array<std::array<float, 256>, SizeModel::coarsestQuantizer + 1>;

/// The rate–distortion curve: next to nothing while the quantizer's step exceeds the signal, and from there the same
/// number of bytes for each halving of the step.
CostTable makeCostTable() {
    constexpr double bytesPerBit = 9.5;
    constexpr double gain = 3.0;
    CostTable table{};
    for (std::size_t quantizer = 0; quantizer < table.size(); ++quantizer) {
        // The step doubles every six quantizers: 1 at 4, 8 at 22, 16 at 28.
        const double step = std::exp2((static_cast<double>(quantizer) - 4) / 6);
        for (std::size_t level = 0; level < table[quantizer].size(); ++level) {
            const double ratio = gain * static_cast<double>(level) / step;
            // The square makes each halving of the step add nearly 2 bits, or 19 bytes, once the
            // signal is well above it. Level 0 costs nothing.
            table[quantizer][level] = static_cast<float>(bytesPerBit * std::log2(1 + ratio * ratio));
        }
    }
    return table;
}

const CostTable& costTable() {
    static const CostTable table = makeCostTable();
    return table;
}

} // namespace

double SizeModel::keyframeBytes(const ImageChange& change, int quantizer) const {
    const auto& cost = costTable()[static_cast<std::size_t>(quantizer)];
    float bytes = 0;
    for (const ImageChange::Block& block : change.blocks) {
        bytes += cost[block.detail];
    }
    return bytes;
}

double SizeModel::deltaBytes(const ImageChange& change, int quantizer) const {
    const CostTable& table = costTable();
    const auto& cost = table[static_cast<std::size_t>(quantizer)];
    float bytes = 0;
    for (std::size_t index = 0; index < change.blocks.size(); ++index) {
        const ImageChange::Block& block = change.blocks[index];
        const float afresh = cost[block.detail];
        // What refining the viewer's copy costs, or zero if it is already as fine. A still block
        // of detail 8, shown at 28 and wanted at 22, costs about 32 - 16 bytes.
        const float sharpening = std::max(0.0F, afresh - table[shown_[index]][block.detail]);
        bytes += std::min(afresh, sharpening + cost[block.residual]);
    }
    return bytes;
}

void SizeModel::follow(const ImageChange& change) {
    // Blocks not seen before count as shown at the coarsest quantizer.
    shown_.resize(change.blocks.size(), coarsestQuantizer);
    if (change.scroll == 0) {
        return;
    }
    // The copy keeps the loop from reading entries that it has already overwritten.
    formerlyShown_ = shown_;
    // Rounds to whole rows of blocks: a scroll of 1.6 blocks in 120 columns shifts by 240 entries.
    const std::ptrdiff_t shift =
        std::lround(static_cast<double>(change.scroll) / VideoImage::blockSize) * change.columns;
    for (std::size_t index = 0; index < shown_.size(); ++index) {
        const std::ptrdiff_t origin = static_cast<std::ptrdiff_t>(index) + shift;
        if (change.blocks[index].isScrolled && origin >= 0 && origin < std::ssize(shown_)) {
            shown_[index] = formerlyShown_[static_cast<std::size_t>(origin)];
        }
    }
}

void SizeModel::coded(const ImageChange& change, int quantizer, bool isKeyframe) {
    const auto current = static_cast<std::uint8_t>(quantizer);
    for (std::size_t index = 0; index < shown_.size(); ++index) {
        // A changed block takes the new quantizer even if coarser, while an unchanged one keeps
        // the finer: after a frame at 30, a block shown at 21 stays at 21 unless it changed.
        const bool isReplaced = isKeyframe || change.blocks[index].residual > 0;
        shown_[index] = isReplaced ? current : std::min(shown_[index], current);
    }
}

} // namespace Platform
