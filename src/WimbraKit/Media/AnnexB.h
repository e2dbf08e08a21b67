#pragma once

#include "Base/Bytes.h"
#include "WimbraKit/Protocol/VideoRequest.h"

#include <array>

namespace WimbraKit {

/// One frame, taken apart.
struct AccessUnit {
    VideoCodec codec = VideoCodec::h264;
    /// The last of each type, by ascending type, without start codes.
    std::vector<Base::Bytes> parameterSets;
    /// Every other NAL unit, each behind its length in four big-endian bytes.
    Base::Bytes avcc;

    /// Whether it has all that a decoder needs to start.
    [[nodiscard]] bool hasParameterSets() const;

    bool operator==(const AccessUnit&) const = default;
};

/// Converts between the two forms of H.264 and HEVC: NAL units behind start codes, as they travel, and behind lengths.
/// Nothing here fails; malformed input gives fewer units.
namespace AnnexB {

constexpr std::array<std::uint8_t, 4> startCode{0, 0, 0, 1};

/// Views into `stream`, none of them empty. Start codes of three bytes count too.
[[nodiscard]] std::vector<Base::ByteView> nalUnits(Base::ByteView stream);

[[nodiscard]] std::uint8_t nalType(Base::ByteView unit, VideoCodec codec);
[[nodiscard]] bool isParameterSet(std::uint8_t type, VideoCodec codec);

[[nodiscard]] AccessUnit accessUnit(Base::ByteView frame, VideoCodec codec);

/// Whether the frame opens an HEVC stream of the Format Range Extensions profile, the one with 4:4:4.
[[nodiscard]] bool isRangeExtensions(const AccessUnit& unit);

/// The parameter sets and then the units of `avcc`, up to the first whose length is zero or runs past the end.
[[nodiscard]] Base::Bytes fromAVCC(Base::ByteView avcc, std::span<const Base::Bytes> parameterSets = {});

} // namespace AnnexB
} // namespace WimbraKit
