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

/// Overwrites `secret` where it stands, through the whole of its storage, and leaves it empty: the spare capacity of a
/// string that was made shorter too, and the string's own storage, which a short text that was moved out still fills.
/// It touches no other copy. A secret is gone from memory only when every string and buffer that it passed through,
/// down to a library's, has been wiped as well or never held it; so far that is shown for a clipboard text that is
/// read and wiped, for one that arrives after its reader stopped waiting, and for a concealed text that is offered and
/// then cleared: the process's readable memory then holds no eight characters of any in a row, in UTF-8 or UTF-32.
void wipe(std::string& secret);
void wipe(std::span<char> secret);

/// An empty string with room for `size` bytes, kept outside the string itself however few: a secret in it moves without
/// leaving a copy behind in the string that it leaves. Growing past that room would give back an unwiped copy.
[[nodiscard]] std::string secretStorage(std::size_t size);

/// Bytes from the system's secure random source.
void fillRandom(std::span<std::uint8_t> bytes);
[[nodiscard]] Bytes randomBytes(std::size_t count);

/// Compares every byte once the lengths agree, so that the time taken tells nothing about a secret.
[[nodiscard]] bool constantTimeEqual(ByteView left, ByteView right);

} // namespace Base
