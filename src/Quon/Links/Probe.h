#pragma once

#include "Base/Bytes.h"
#include "Quon/Io/Reactor.h"
#include "Quon/SocketAddress.h"

#include <variant>
#include <vector>

// What the two ends of a connection tell each other beneath QUIC, to find out which links work. Plain values.
namespace Quon {

struct Ping {
    /// Unguessable and sent over one link only, so that its echo proves that link.
    std::uint64_t nonce = 0;
    /// By the sender's clock, in nanoseconds.
    std::uint64_t sentAt = 0;
    /// The sender's packets take this link.
    bool isSelected = false;
};

struct Pong {
    std::uint64_t nonce = 0;
    std::uint64_t sentAt = 0;
};

/// Where the sender might be reached directly.
struct AddressOffer {
    static constexpr std::size_t largestCount = 12;

    std::vector<SocketAddress> addresses;
};

using Probe = std::variant<Ping, Pong, AddressOffer>;

Base::Bytes encodeProbe(const Probe& probe);
std::optional<Probe> decodeProbe(Base::ByteView bytes);

} // namespace Quon
