#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace Quon {

/// Every failure of the connectivity layer, apart from the cancellation of a task.
class Error : public std::runtime_error {
public:
    enum class Kind {
        invalidKey,
        invalidTicket,
        invalidAddress,
        invalidRelayUrl,
        /// A call that cannot be honoured, such as answering one incoming attempt twice.
        misuse,
        /// The operating system or a library failed: a socket could not be bound, for example.
        system,
        /// The dialled address offers no way to the peer.
        noRoute,
        /// The peer turned the attempt down before the handshake.
        refused,
        /// One side did not accept the other's key or protocol name.
        handshake,
        timedOut,
        /// The peer's application closed the connection; `closeCode` tells with which code.
        closedByPeer,
        /// This side closed the connection or the endpoint.
        closedLocally,
        /// One side broke the rules of QUIC.
        protocol,
        /// One direction of a stream has ended while the connection lives on.
        stream,
        datagramTooLarge,
        datagramsUnsupported,
    };

    Error(Kind kind, const std::string& message, std::optional<std::uint64_t> closeCode = std::nullopt)
        : std::runtime_error(message), kind_(kind), closeCode_(closeCode) {}

    [[nodiscard]] Kind kind() const { return kind_; }

    /// The application error code with which the peer closed; nothing for every other kind.
    [[nodiscard]] std::optional<std::uint64_t> closeCode() const { return closeCode_; }

private:
    Kind kind_;
    std::optional<std::uint64_t> closeCode_;
};

} // namespace Quon
