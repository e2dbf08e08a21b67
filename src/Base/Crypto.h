#pragma once

#include "Base/Bytes.h"

#include <array>
#include <span>
#include <string>

namespace Base {

using SHA256Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] SHA256Digest sha256(ByteView bytes);

/// HMAC-SHA-256: a digest of `message` that only the holder of `key` can make or check.
[[nodiscard]] SHA256Digest hmacSHA256(ByteView key, ByteView message);

/// Overwrites `secret` where it stands, through the whole of its storage, so that it does not linger in memory that is
/// given back, and leaves it empty. A string that a short text was moved out of still holds the text, and so does the
/// spare capacity of one that was made shorter.
void wipe(std::string& secret);
void wipe(std::span<char> secret);

/// An empty string with room for `size` bytes, kept outside the string itself however few: a secret in it moves without
/// leaving a copy behind in the string that it leaves.
[[nodiscard]] std::string secretStorage(std::size_t size);

/// Bytes from the system's secure random source.
void fillRandom(std::span<std::uint8_t> bytes);
[[nodiscard]] Bytes randomBytes(std::size_t count);

/// Compares every byte once the lengths agree, so that the time taken tells nothing about a secret.
[[nodiscard]] bool constantTimeEqual(ByteView left, ByteView right);

} // namespace Base
