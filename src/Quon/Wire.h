#pragma once

#include "Base/Bytes.h"
#include "Quon/SocketAddress.h"

#include <algorithm>
#include <array>
#include <concepts>

// The building blocks of the layer's own formats: tickets, probes and relay frames. Integers are big-endian.
namespace Quon {

template <std::unsigned_integral Integer>
void appendInteger(Base::Bytes& bytes, Integer value) {
    for (std::size_t left = sizeof(Integer); left > 0; --left) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * (left - 1))));
    }
}

/// The family, the IP, the port and, for a link-local IPv6 address, the zone.
void appendAddress(Base::Bytes& bytes, const SocketAddress& address);

/// Reads untrusted bytes. Whatever is missing or malformed reads as zeros and fails the reader for good, so a parser
/// asks once, at its end.
class WireReader {
public:
    explicit WireReader(Base::ByteView bytes) : rest_(bytes) {}

    Base::ByteView bytes(std::size_t count);
    Base::ByteView rest() { return bytes(rest_.size()); }
    SocketAddress address();

    template <std::unsigned_integral Integer>
    Integer integer() {
        std::uint64_t value = 0;
        for (const std::uint8_t byte : bytes(sizeof(Integer))) {
            value = value << 8 | byte;
        }
        return static_cast<Integer>(value);
    }

    template <std::size_t count>
    std::array<std::uint8_t, count> array() {
        std::array<std::uint8_t, count> result{};
        const Base::ByteView found = bytes(count);
        std::copy(found.begin(), found.end(), result.begin());
        return result;
    }

    [[nodiscard]] std::size_t remaining() const { return rest_.size(); }
    [[nodiscard]] bool hasFailed() const { return hasFailed_; }
    /// Whether everything has been read, and nothing was missing.
    [[nodiscard]] bool isComplete() const { return !hasFailed_ && rest_.empty(); }

private:
    Base::ByteView rest_;
    bool hasFailed_ = false;
};

} // namespace Quon
