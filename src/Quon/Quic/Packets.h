#pragma once

#include "Base/Bytes.h"
#include "Quon/Io/Reactor.h"

#include <ngtcp2/ngtcp2.h>

#include <array>

// What can be learnt from a QUIC packet, and said in answer, without keeping any state for its sender.
namespace Quon {

/// Fits every path, so that a connection can move between them without measuring.
constexpr std::size_t packetSize = 1200;

/// The first eight bytes of a connection ID. All IDs that we issue for one connection share them.
using RouteId = std::uint64_t;
constexpr std::size_t connectionIdSize = 12;

RouteId randomRoute();
RouteId routeOf(const ngtcp2_cid& id);
ngtcp2_cid makeConnectionId(RouteId route);
/// Whether a packet, which must not be empty, belongs to the handshake.
inline bool hasLongHeader(Base::ByteView packet) {
    return (packet.front() & 0x80) != 0;
}
/// Nothing when this is not a packet of QUIC version 1 whose destination could be one of our IDs.
std::optional<ngtcp2_cid> destinationOf(Base::ByteView packet);

ngtcp2_tstamp timestamp(Time time);

/// A packet that opens a connection, with its header read.
struct OpeningPacket {
    static std::optional<OpeningPacket> parse(Base::ByteView packet);

    /// The packet that turns this attempt down with a QUIC error code.
    [[nodiscard]] Base::Bytes refusal(std::uint64_t errorCode = NGTCP2_CONNECTION_REFUSED) const;

    Base::Bytes bytes;
    ngtcp2_cid destination;
    ngtcp2_cid source;
    Base::Bytes token;
    /// The destination of the attempt that was answered with a retry; set once the token has proved genuine.
    std::optional<ngtcp2_cid> destinationBeforeRetry;
};

/// Has diallers prove that they receive at their address. `origin` is that address, in at most 128 bytes.
class RetryTokens {
public:
    RetryTokens();

    [[nodiscard]] Base::Bytes retry(const OpeningPacket& packet, Base::ByteView origin, Time now) const;
    /// The packet's `destinationBeforeRetry`, when its token is fresh and was issued to this origin.
    [[nodiscard]] std::optional<ngtcp2_cid> verify(const OpeningPacket& packet, Base::ByteView origin, Time now) const;

private:
    std::array<std::uint8_t, 32> secret_;
};

} // namespace Quon
