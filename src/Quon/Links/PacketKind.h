#pragma once

#include <cstdint>

namespace Quon {

/// The first byte of the packets that share the links with QUIC, whose own first byte is always larger.
enum class PacketKind : std::uint8_t { probe = 1, reflectionRequest = 2, reflectionReply = 3 };

} // namespace Quon
