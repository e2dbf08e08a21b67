#pragma once

#include "Platform/Linux/Video/ChangeAnalyzer.h"

namespace Platform {

/// Predicts the size of an H.264 frame before it is coded. For that it remembers how finely the viewer has each block:
/// a block that has not changed still costs the difference when a frame is finer than the one that brought it.
///
/// The figures are fitted to pages of text, the dearest thing a desktop shows; for film they come out too high.
class SizeModel {
public:
    static constexpr int coarsestQuantizer = 51;

    [[nodiscard]] double keyframeBytes(const ImageChange& change, int quantizer) const;
    [[nodiscard]] double deltaBytes(const ImageChange& change, int quantizer) const;

    /// Moves what is known about each block along with a scroll. Call it once an image, before asking about it.
    void follow(const ImageChange& change);
    void coded(const ImageChange& change, int quantizer, bool isKeyframe);

private:
    /// For each block, the quantizer of the viewer's copy.
    std::vector<std::uint8_t> shown_;
    std::vector<std::uint8_t> formerlyShown_;
};

} // namespace Platform
