/*
 * Passes a frame on only when the decoder can know its format: a keyframe brings a new one, and
 * the frames after it share that object until the next.
 */
#include "Cavuno/Media/SampleBufferAssembler.h"

#include "WimbraKit/Media/AnnexB.h"

#include <algorithm>
#include <limits>

namespace Cavuno {

using namespace WimbraKit;

std::optional<SampleBuffer> SampleBufferAssembler::assemble(const VideoFrameHeader& header, Base::ByteView data) {
    if (!header.isKeyframe && (needsKeyframe || !format_ || format_->codec != header.codec)) {
        return std::nullopt;
    }
    AccessUnit unit = AnnexB::accessUnit(data, header.codec);
    if (header.isKeyframe) {
        if (!unit.hasParameterSets()) {
            // A keyframe without parameter sets is refused and leaves the former format and
            // `needsKeyframe` alone.
            return std::nullopt;
        }
        isChroma444_ = AnnexB::isRangeExtensions(unit);
        format_ = std::make_shared<const VideoFormat>(header.codec, std::move(unit.parameterSets));
        needsKeyframe = false;
    }
    if (unit.avcc.empty()) {
        return std::nullopt;
    }
    // Larger values would turn negative in the signed field: 2^63 becomes 2^63 - 1.
    const auto ptsMicros = std::min<std::uint64_t>(header.ptsMicros, std::numeric_limits<std::int64_t>::max());
    return SampleBuffer{format_, std::move(unit.avcc), static_cast<std::int64_t>(ptsMicros), header.isKeyframe};
}

} // namespace Cavuno
