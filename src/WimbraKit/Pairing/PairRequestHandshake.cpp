/*
 * Takes the host through its two steps: it stores the viewer's commitment along with its own
 * nonce, then checks the revealed nonce and derives the code. `make` turns both node IDs into
 * keys, and `receiveRequest` must succeed before `receiveNonce` can. A refused call leaves the
 * step as it was.
 */
#include "WimbraKit/Pairing/PairRequestHandshake.h"

#include "Base/Crypto.h"
#include "WimbraKit/Pairing/PairCode.h"

namespace WimbraKit {

PairRequestHandshake::PairRequestHandshake(Base::Bytes requester, Base::Bytes host)
    : requester_(std::move(requester)), host_(std::move(host)) {}

std::optional<PairRequestHandshake> PairRequestHandshake::make(std::string_view requester, std::string_view host) {
    const auto requesterKey = PairCode::nodeKey(requester);
    const auto hostKey = PairCode::nodeKey(host);
    if (!requesterKey || !hostKey) {
        return std::nullopt;
    }
    return PairRequestHandshake(*requesterKey, *hostKey);
}

Base::Bytes PairRequestHandshake::randomNonce() {
    return Base::randomBytes(PairCode::length);
}

std::optional<Base::Bytes> PairRequestHandshake::receiveRequest(Base::ByteView commitment, Base::ByteView hostNonce) {
    // Both lengths are checked before anything is stored, so a failure leaves no half-filled
    // state.
    if (step_ != Step::awaitingRequest || commitment.size() != PairCode::length ||
        hostNonce.size() != PairCode::length) {
        return std::nullopt;
    }
    commitment_ = Base::toBytes(commitment);
    hostNonce_ = Base::toBytes(hostNonce);
    step_ = Step::awaitingNonce;
    return hostNonce_;
}

std::optional<std::string> PairRequestHandshake::receiveNonce(Base::ByteView nonce) {
    if (step_ != Step::awaitingNonce) {
        return std::nullopt;
    }
    // Recomputes the commitment from the revealed nonce. A nonce of the wrong length gives none
    // and is refused here.
    const auto revealed = PairCode::commitment(requester_, nonce);
    if (!revealed || !Base::constantTimeEqual(*revealed, commitment_)) {
        return std::nullopt;
    }
    // The nonces have had their lengths checked by now. The order of the arguments matches the
    // viewer's call, as equal codes require.
    code_ = PairCode::code(requester_, host_, nonce, hostNonce_);
    step_ = Step::prompting;
    return code_;
}

} // namespace WimbraKit
