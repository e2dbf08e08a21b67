#pragma once

#include "Base/Clock.h"
#include "WimbraKit/Protocol/Message.h"

namespace WimbraKit {

/// The viewer's side of pairing by code comparison. It answers the host's nonce, and holds back what the host says
/// until the user has confirmed the code. A value without clock or I/O, owned by one client session.
class PairRequestClient {
public:
    static constexpr std::size_t maxHeld = 32;
    static constexpr std::size_t maxHeldBytes = 8'388'608;
    /// How long the two users have to compare the codes and answer.
    static constexpr auto wait = 70s;

    enum class Step {
        /// The code is shown, and the user has not confirmed it yet.
        comparing,
        /// The host's user has yet to allow the device.
        confirmed,
        awaitingHostNonce,
        allowed,
    };

    /// What the session is to do about one message from the host.
    struct Reply {
        Message message;
        bool operator==(const Reply&) const = default;
    };
    struct Deliver {
        Message message;
        bool operator==(const Deliver&) const = default;
    };
    struct Held {
        bool operator==(const Held&) const = default;
    };
    struct Close {
        bool operator==(const Close&) const = default;
    };
    using Outcome = std::variant<Reply, Deliver, Held, Close>;

    /// Takes the two node IDs; nothing when either is malformed or the nonce has not 32 bytes.
    [[nodiscard]] static std::optional<PairRequestClient> make(std::string_view requester, std::string_view host,
                                                               Base::Bytes nonce);

    [[nodiscard]] Step step() const { return step_; }
    /// The message that opens the exchange.
    [[nodiscard]] Message request() const { return Messages::PairRequest{commitment_}; }
    /// The six digits, while the step is `comparing` or `confirmed`.
    [[nodiscard]] std::optional<std::string> code() const;
    [[nodiscard]] bool awaitsAllow() const { return step_ == Step::confirmed; }

    [[nodiscard]] Outcome receive(Message message);

    /// The user found the codes alike. Gives the held messages, or nothing when no code was being compared.
    [[nodiscard]] std::optional<std::vector<Message>> confirm();

    bool operator==(const PairRequestClient&) const = default;

private:
    PairRequestClient() = default;

    Outcome answerNonce(const Message& message);
    Outcome hold(Message message);

    Step step_ = Step::awaitingHostNonce;
    Base::Bytes requester_;
    Base::Bytes host_;
    Base::Bytes nonce_;
    Base::Bytes commitment_;
    std::string code_;
    std::vector<Message> held_;
    std::size_t heldBytes_ = 0;
};

} // namespace WimbraKit
