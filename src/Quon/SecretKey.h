#pragma once

#include "Base/Bytes.h"
#include "Quon/NodeId.h"

namespace Quon {

/// The Ed25519 secret that proves an endpoint's identity. A plain value.
class SecretKey {
public:
    static SecretKey generate();
    /// Any 32 bytes are a key. Throws `Error` (`invalidKey`) for another length.
    static SecretKey fromBytes(Base::ByteView bytes);

    [[nodiscard]] const KeyBytes& bytes() const { return bytes_; }
    [[nodiscard]] NodeId nodeId() const;
    [[nodiscard]] Signature sign(Base::ByteView message) const;

private:
    explicit SecretKey(const KeyBytes& bytes) : bytes_(bytes) {}

    KeyBytes bytes_;
};

} // namespace Quon
