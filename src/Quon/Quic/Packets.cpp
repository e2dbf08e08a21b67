/*
 * Makes and reads connection IDs that begin with a route, and answers opening packets with a
 * refusal or a retry. `retry` puts into a token what `verify` needs when the dialler comes back
 * with it, so nothing is stored in between. Both must be called on the same `RetryTokens`, as each
 * draws its own secret.
 */
#include "Quon/Quic/Packets.h"

#include "Base/Crypto.h"
#include "Quon/Wire.h"

#include <ngtcp2/ngtcp2_crypto.h>

namespace Quon {
namespace {

// As long as a handshake may take, since every repeat of the second attempt carries the token.
constexpr ngtcp2_duration tokenLifetime = 15 * NGTCP2_SECONDS;

/// ngtcp2 asks for a socket address, but only authenticates its bytes.
const sockaddr* asAddress(Base::ByteView origin) {
    return reinterpret_cast<const sockaddr*>(origin.data());
}

// ngtcp2 reports failure as a negative size, which becomes an empty packet here.
Base::Bytes cutTo(Base::Bytes bytes, ngtcp2_ssize size) {
    bytes.resize(std::max<ngtcp2_ssize>(size, 0));
    return bytes;
}

} // namespace

RouteId randomRoute() {
    return WireReader(Base::randomBytes(sizeof(RouteId))).integer<RouteId>();
}

// The ID must have at least eight bytes, which `destinationOf` makes sure of for those it returns.
RouteId routeOf(const ngtcp2_cid& id) {
    return WireReader({id.data, id.datalen}).integer<RouteId>();
}

ngtcp2_cid makeConnectionId(RouteId route) {
    Base::Bytes bytes;
    appendInteger(bytes, route);
    Base::append(bytes, Base::randomBytes(connectionIdSize - sizeof(route)));
    ngtcp2_cid id{};
    ngtcp2_cid_init(&id, bytes.data(), bytes.size());
    return id;
}

std::optional<ngtcp2_cid> destinationOf(Base::ByteView packet) {
    ngtcp2_version_cid header{};
    // A short header does not tell how long its ID is, so ngtcp2 is given the length of those we
    // issue.
    if (packet.empty() || ngtcp2_pkt_decode_version_cid(&header, packet.data(), packet.size(), connectionIdSize) != 0) {
        return std::nullopt;
    }
    // Only a long header names a version. The upper bound matters as well, since `ngtcp2_cid_init`
    // copies into an array of `NGTCP2_MAX_CIDLEN` bytes, and the header of an unknown version may
    // announce more.
    if ((hasLongHeader(packet) && header.version != NGTCP2_PROTO_VER_V1) || header.dcidlen < sizeof(RouteId) ||
        header.dcidlen > NGTCP2_MAX_CIDLEN) {
        return std::nullopt;
    }
    ngtcp2_cid id{};
    ngtcp2_cid_init(&id, header.dcid, header.dcidlen);
    return id;
}

ngtcp2_tstamp timestamp(Time time) {
    return static_cast<ngtcp2_tstamp>(Base::Duration(time.time_since_epoch()).count());
}

std::optional<OpeningPacket> OpeningPacket::parse(Base::ByteView packet) {
    ngtcp2_pkt_hd header{};
    if (!destinationOf(packet) || ngtcp2_accept(&header, packet.data(), packet.size()) != 0) {
        return std::nullopt;
    }
    // The packet and token are copied, so the result does not depend on the caller's buffer.
    return OpeningPacket{Base::toBytes(packet), header.dcid, header.scid,
                         Base::toBytes(Base::ByteView(header.token.base, header.token.len))};
}

Base::Bytes OpeningPacket::refusal(std::uint64_t errorCode) const {
    Base::Bytes packet(packetSize);
    // The IDs change places, because the answer goes to the one that the dialler gave as its
    // source.
    const auto size = ngtcp2_crypto_write_connection_close(packet.data(), packet.size(), NGTCP2_PROTO_VER_V1, &source,
                                                           &destination, errorCode, nullptr, 0);
    return cutTo(std::move(packet), size);
}

RetryTokens::RetryTokens() {
    Base::fillRandom(secret_);
}

Base::Bytes RetryTokens::retry(const OpeningPacket& packet, Base::ByteView origin, Time now) const {
    // The dialler must address its second attempt to this ID, and the token is bound to it. If the
    // first attempt went to D and the retry names N, the second goes to N, and `verify` gets D
    // back out of the token.
    const ngtcp2_cid nextDestination = makeConnectionId(randomRoute());
    std::array<std::uint8_t, NGTCP2_CRYPTO_MAX_RETRY_TOKENLEN> token{};
    const auto tokenSize = ngtcp2_crypto_generate_retry_token(token.data(), secret_.data(), secret_.size(),
                                                              NGTCP2_PROTO_VER_V1, asAddress(origin), origin.size(),
                                                              &nextDestination, &packet.destination, timestamp(now));
    if (tokenSize < 0) {
        return {};
    }
    Base::Bytes answer(packetSize);
    const auto size = ngtcp2_crypto_write_retry(answer.data(), answer.size(), NGTCP2_PROTO_VER_V1, &packet.source,
                                                &nextDestination, &packet.destination, token.data(), tokenSize);
    return cutTo(std::move(answer), size);
}

std::optional<ngtcp2_cid> RetryTokens::verify(const OpeningPacket& packet, Base::ByteView origin, Time now) const {
    ngtcp2_cid original{};
    const int result = ngtcp2_crypto_verify_retry_token(
        &original, packet.token.data(), packet.token.size(), secret_.data(), secret_.size(), NGTCP2_PROTO_VER_V1,
        asAddress(origin), origin.size(), &packet.destination, tokenLifetime, timestamp(now));
    // A token that is missing, expired, altered or from another origin gives nothing.
    return result == 0 ? std::optional(original) : std::nullopt;
}

} // namespace Quon
