/*
 * Converts a decoded frame to 32-bit RGB in bands of up to 16 rows, and skips the bands a picture
 * already has. `paint` compares the frame with the one before, stamps each changed band with a new
 * revision, and converts the bands whose stamp is newer than the picture's own revision. A frame
 * of another layout goes through `prepare` first and counts as changed throughout. Comparing and
 * converting are both shared among threads, each with its own converter.
 */
#include "Platform/Linux/Video/FramePainter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace Platform {
namespace {

constexpr int tallestBand = 16;
/// libswscale writes whole vectors, also past the end of a row.
constexpr int strideAlignment = 32;
constexpr int planeCount = 3;
constexpr int mostParts = 4;
/// Fewer are not worth waking another thread for.
constexpr int bandsWorthSharing = 4;

AVPixelFormat formatOf(const AVFrame& frame) {
    return static_cast<AVPixelFormat>(frame.format);
}

// Colour space and range count as layout because `prepare` builds them into the converters.
bool hasSameLayout(const AVFrame& left, const AVFrame& right) {
    return left.width == right.width && left.height == right.height && left.format == right.format &&
           left.colorspace == right.colorspace && left.color_range == right.color_range;
}

/// The row of `plane` that belongs to the picture's row `row`.
int planeRow(const AVFrame& frame, int plane, int row) {
    // Rounds up: with chroma at half height, row 1079 belongs to chroma row 540.
    return plane == 0 ? row : AV_CEIL_RSHIFT(row, av_pix_fmt_desc_get(formatOf(frame))->log2_chroma_h);
}

const std::uint8_t* rowStart(const AVFrame& frame, int plane, int row) {
    return frame.data[plane] + std::ptrdiff_t{row} * frame.linesize[plane];
}

} // namespace

void freeFrame(AVFrame* frame) {
    av_frame_free(&frame);
}

void freeConverter(SwsContext* converter) {
    sws_freeContext(converter);
}

FramePainter::FramePainter() : parts_(mostParts), previous_(av_frame_alloc()) {
    if (!previous_) {
        throw std::bad_alloc();
    }
}

RowRange FramePainter::paint(const AVFrame& frame, Picture& picture) {
    // The empty frame from the constructor matches no real one, so the first frame is always
    // fresh.
    const bool isFresh = !hasSameLayout(frame, *previous_);
    if (isFresh) {
        prepare(frame);
    }
    ++revision_;
    forEachBand([&](std::size_t index, std::size_t) {
        if (isFresh || differs(frame, band(index))) {
            changedIn_[index] = revision_;
        }
    });
    RowRange changed;
    for (std::size_t index = 0; index < changedIn_.size(); ++index) {
        if (changedIn_[index] == revision_) {
            changed = changed.united(band(index));
        }
    }
    // The new reference keeps the frame's buffers alive for the next comparison. The old one must
    // be dropped first, as `av_frame_ref` expects an empty target.
    av_frame_unref(previous_.get());
    if (av_frame_ref(previous_.get(), &frame) < 0) {
        throw std::bad_alloc();
    }
    if (changed.isEmpty()) {
        return changed;
    }

    picture.width = frame.width;
    picture.height = frame.height;
    picture.stride = FFALIGN(frame.width, strideAlignment);
    picture.pixels.resize(static_cast<std::size_t>(picture.stride) * static_cast<std::size_t>(picture.height));
    forEachBand([&](std::size_t index, std::size_t part) {
        // A picture may be several frames behind. One at revision 5 gets the bands stamped 6 or
        // later, including those that this frame left alone.
        if (changedIn_[index] > picture.revision) {
            convert(frame, band(index), picture, part);
        }
    });
    picture.revision = revision_;
    return changed;
}

void FramePainter::prepare(const AVFrame& frame) {
    height_ = frame.height;
    // An image of fewer than 16 rows becomes a single band of its own height.
    bandHeight_ = std::min(tallestBand, height_);
    // Rounds up, so 1080 rows make 68 bands.
    changedIn_.resize(static_cast<std::size_t>((height_ + bandHeight_ - 1) / bandHeight_));

    converters_.resize(static_cast<std::size_t>(parts_.parts()));
    for (auto& converter : converters_) {
        // The converter is set up for an image one band high; `convert` hands it each band as a
        // complete image. This is why all bands need the same height.
        converter.reset(sws_getContext(frame.width, bandHeight_, formatOf(frame), frame.width, bandHeight_,
                                       AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr));
        if (!converter) {
            throw std::runtime_error("the video's pixel format is not supported");
        }
        // Left to itself libswscale assumes BT.601, whatever the stream says.
        const int* matrix =
            sws_getCoefficients(frame.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_ITU709 : frame.colorspace);
        // Contrast and saturation are 16.16 fixed point, so this value leaves both as they are.
        constexpr int one = 1 << 16;
        sws_setColorspaceDetails(converter.get(), matrix, frame.color_range == AVCOL_RANGE_JPEG, matrix, 1, 0, one,
                                 one);
    }
}

void FramePainter::forEachBand(const std::function<void(std::size_t index, std::size_t part)>& work) {
    // The last band shares rows with the one before, so the part with that one takes it too.
    const int last = static_cast<int>(changedIn_.size()) - 1;
    parts_.share(0, last, 1, bandsWorthSharing, [&](int part, int first, int end) {
        // Several parts can end at `last` when the trailing ones are empty; only the one with rows
        // takes the extra band. With a single band the range itself is empty, and `last == 0` lets
        // it through.
        const bool takesLast = end == last && (first < end || last == 0);
        for (int index = first; index < (takesLast ? last + 1 : end); ++index) {
            work(static_cast<std::size_t>(index), static_cast<std::size_t>(part));
        }
    });
}

/// The last band overlaps the one before, so that all have one height.
RowRange FramePainter::band(std::size_t index) const {
    // With 1080 rows, band 67 would start at 1072 and run past the end, so it starts at 1064 and
    // repeats eight rows of band 66.
    const int top = std::min(static_cast<int>(index) * bandHeight_, height_ - bandHeight_);
    return {top, top + bandHeight_};
}

bool FramePainter::differs(const AVFrame& frame, RowRange rows) const {
    for (int plane = 0; plane < planeCount && frame.data[plane]; ++plane) {
        // Only the bytes of visible pixels are compared; the padding up to `linesize` may hold
        // anything.
        const auto length = static_cast<std::size_t>(av_image_get_linesize(formatOf(frame), frame.width, plane));
        const int bottom = planeRow(frame, plane, rows.bottom);
        for (int row = planeRow(frame, plane, rows.top); row < bottom; ++row) {
            if (std::memcmp(rowStart(frame, plane, row), rowStart(*previous_, plane, row), length) != 0) {
                return true;
            }
        }
    }
    return false;
}

void FramePainter::convert(const AVFrame& frame, RowRange rows, Picture& picture, std::size_t part) const {
    std::array<const std::uint8_t*, 4> source{};
    for (int plane = 0; plane < planeCount && frame.data[plane]; ++plane) {
        source[static_cast<std::size_t>(plane)] = rowStart(frame, plane, planeRow(frame, plane, rows.top));
    }
    // The stride counts pixels here, while libswscale takes its strides in bytes.
    std::uint32_t* pixels = picture.pixels.data() + std::ptrdiff_t{rows.top} * picture.stride;
    const std::array<std::uint8_t*, 4> target{reinterpret_cast<std::uint8_t*>(pixels)};
    const std::array<int, 4> targetStride{picture.bytesPerRow()};
    sws_scale(converters_[part].get(), source.data(), frame.linesize, 0, bandHeight_, target.data(),
              targetStride.data());
}

} // namespace Platform
