#pragma once

#include "Base/Function.h"
#include "Platform/Linux/Video/ForkJoin.h"
#include "Platform/Picture.h"

struct AVFrame;
struct SwsContext;

namespace Platform {

void freeFrame(AVFrame* frame);
void freeConverter(SwsContext* converter);
using FrameHandle = Base::CHandle<AVFrame, freeFrame>;

/// Converts decoded frames into pictures, in bands of rows, and only the bands that a picture lacks. On a desktop most
/// frames change a line or two, and the view then repaints no more than that either.
///
/// Owned by one decoder and used on its thread.
class FramePainter {
public:
    FramePainter();

    /// As `VideoDecoder::draw`. Throws `std::runtime_error` for a pixel format that cannot be converted.
    RowRange paint(const AVFrame& frame, Picture& picture);

private:
    void prepare(const AVFrame& frame);
    [[nodiscard]] RowRange band(std::size_t index) const;
    /// Calls `work` with each band's index and the part that takes it.
    void forEachBand(const std::function<void(std::size_t index, std::size_t part)>& work);
    [[nodiscard]] bool differs(const AVFrame& frame, RowRange rows) const;
    void convert(const AVFrame& frame, RowRange rows, Picture& picture, std::size_t part) const;

    /// A whole picture takes several times as long as the memory allows for one core.
    ForkJoin parts_;
    /// Each converts one band at a time, for its part.
    std::vector<Base::CHandle<SwsContext, freeConverter>> converters_;
    /// The frame painted last; it shares the decoder's pixels.
    FrameHandle previous_;
    int height_ = 0;
    int bandHeight_ = 0;
    std::uint64_t revision_ = 0;
    /// For each band, the revision that last changed it.
    std::vector<std::uint64_t> changedIn_;
};

} // namespace Platform
