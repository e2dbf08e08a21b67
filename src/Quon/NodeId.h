#pragma once

#include "Base/Bytes.h"

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quon {

using KeyBytes = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

/// The identity of an endpoint: an Ed25519 public key. A plain value.
///
/// Only about half of all 32-byte strings are keys, so make one up with `SecretKey::generate().nodeId()`.
class NodeId {
public:
    /// Throws `Error` (`invalidKey`) unless these are 32 bytes that name a point of the curve.
    static NodeId fromBytes(Base::ByteView bytes);
    /// Reads 64 hexadecimal digits of either case. Throws `Error` (`invalidKey`).
    static NodeId fromText(std::string_view text);

    [[nodiscard]] const KeyBytes& bytes() const { return bytes_; }
    /// 64 lower-case hexadecimal digits.
    [[nodiscard]] std::string text() const;

    /// Whether the holder of this node's secret key signed the message.
    [[nodiscard]] bool hasSigned(Base::ByteView message, const Signature& signature) const;

    auto operator<=>(const NodeId&) const = default;

private:
    friend class SecretKey;
    explicit NodeId(const KeyBytes& bytes) : bytes_(bytes) {}

    KeyBytes bytes_;
};

} // namespace Quon
