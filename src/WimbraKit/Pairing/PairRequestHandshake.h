#pragma once

#include "Base/Bytes.h"

namespace WimbraKit {

/// The host's side of pairing by code comparison, for the one connection that the gate has admitted. A value.
/// Malformed input and steps out of order give nothing and change nothing.
class PairRequestHandshake {
public:
    enum class Step { prompting, awaitingRequest, awaitingNonce };

    /// Takes the two node IDs; nothing when either is malformed.
    [[nodiscard]] static std::optional<PairRequestHandshake> make(std::string_view requester, std::string_view host);

    [[nodiscard]] static Base::Bytes randomNonce();

    [[nodiscard]] Step step() const { return step_; }
    /// The six digits, while the step is `prompting`.
    [[nodiscard]] const std::optional<std::string>& code() const { return code_; }

    /// Keeps both, and gives the host's nonce back for the reply.
    [[nodiscard]] std::optional<Base::Bytes> receiveRequest(Base::ByteView commitment, Base::ByteView hostNonce);

    /// Gives the code if this is the nonce that the viewer committed to.
    [[nodiscard]] std::optional<std::string> receiveNonce(Base::ByteView nonce);

private:
    PairRequestHandshake(Base::Bytes requester, Base::Bytes host);

    Step step_ = Step::awaitingRequest;
    Base::Bytes requester_;
    Base::Bytes host_;
    Base::Bytes commitment_;
    Base::Bytes hostNonce_;
    std::optional<std::string> code_;
};

} // namespace WimbraKit
