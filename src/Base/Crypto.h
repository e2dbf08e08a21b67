#pragma once

#include "Base/Bytes.h"

#include <array>

namespace Base {

using SHA256Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] SHA256Digest sha256(ByteView bytes);

/// Bytes from the system's secure random source.
void fillRandom(std::span<std::uint8_t> bytes);
[[nodiscard]] Bytes randomBytes(std::size_t count);

/// Compares every byte once the lengths agree, so that the time taken tells nothing about a secret.
[[nodiscard]] bool constantTimeEqual(ByteView left, ByteView right);

} // namespace Base
