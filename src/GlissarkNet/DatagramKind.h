#pragma once

#include "Base/Bytes.h"

namespace GlissarkNet {

/// The first byte of every datagram. Audio goes on with one whole frame, video with a fragment header and a slice.
enum class DatagramKind : std::uint8_t { video = 0, audio = 1 };

[[nodiscard]] inline bool isOfKind(Base::ByteView datagram, DatagramKind kind) {
    return !datagram.empty() && datagram.front() == static_cast<std::uint8_t>(kind);
}

} // namespace GlissarkNet
