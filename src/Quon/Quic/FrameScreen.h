#pragma once

#include <cstdint>
#include <span>

namespace Quon {

/// Goes through the decrypted frames of a packet that follows the handshake, before ngtcp2 sees them, and turns into
/// pings those that we have no use for. Answers false when the packet is malformed.
///
/// Anyone can get that far, with a key made up for it, and this version of ngtcp2 aborts the process over an ID that
/// is retired twice or a late TLS message. We never change connection IDs, and need no tokens or TLS key updates.
[[nodiscard]] bool screenFrames(std::span<std::uint8_t> frames);

} // namespace Quon
