/*
 * Feeds arbitrary bytes to the Annex B code and aborts when a NAL unit comes out empty or an
 * access unit changes on being written out and parsed again.
 */
#include "WimbraKit/Media/AnnexB.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

using namespace WimbraKit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Base::ByteView input(data, size);
    // The result does not matter here, only that malformed input is survived.
    std::ignore = AnnexB::fromAVCC(input);
    if (std::ranges::any_of(AnnexB::nalUnits(input), &Base::ByteView::empty)) {
        std::abort();
    }
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc}) {
        const AccessUnit unit = AnnexB::accessUnit(input, codec);
        std::ignore = AnnexB::isRangeExtensions(unit);
        // What the decoder is given must be what was parsed.
        if (AnnexB::accessUnit(AnnexB::fromAVCC(unit.avcc, unit.parameterSets), codec) != unit) {
            std::abort();
        }
    }
    return 0;
}
