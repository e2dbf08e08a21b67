/*
 * Steps the viewer through pairing: it waits for the host's nonce, lets the user compare codes,
 * waits for the host's consent and is then allowed. `make` fixes the keys, nonce and commitment,
 * and `receive` treats each message according to the current step. Messages that arrive during the
 * comparison are queued within limits, and `confirm` hands them over in order of arrival. After
 * that, messages pass straight through.
 */
#include "WimbraKit/Pairing/PairRequestClient.h"

#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Protocol/MessageCodec.h"

#include <algorithm>
#include <utility>

namespace WimbraKit {
namespace {

bool meansAllowed(const Message& message) {
    return message.as<Messages::Paired>() || message.as<Messages::DisplayList>();
}

std::optional<std::size_t> frameLength(const Message& message) {
    try {
        // Encodes the message only to measure it. One that cannot be encoded has no length, and
        // `hold` then closes.
        return MessageCodec::encode(message).size();
    } catch (const MessageCodecError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<PairRequestClient> PairRequestClient::make(std::string_view requester, std::string_view host,
                                                         Base::Bytes nonce) {
    const auto requesterKey = PairCode::nodeKey(requester);
    const auto hostKey = PairCode::nodeKey(host);
    // This also checks the nonce, since `commitment` gives nothing for a wrong length. It must run
    // before the nonce is moved into the client.
    const auto commitment = requesterKey ? PairCode::commitment(*requesterKey, nonce) : std::nullopt;
    if (!hostKey || !commitment) {
        return std::nullopt;
    }
    PairRequestClient client;
    client.requester_ = *requesterKey;
    client.host_ = *hostKey;
    client.nonce_ = std::move(nonce);
    client.commitment_ = *commitment;
    return client;
}

std::optional<std::string> PairRequestClient::code() const {
    return step_ == Step::comparing || step_ == Step::confirmed ? std::optional(code_) : std::nullopt;
}

PairRequestClient::Outcome PairRequestClient::receive(Message message) {
    if (step_ == Step::awaitingHostNonce) {
        return answerNonce(message);
    }
    if (step_ == Step::comparing) {
        return hold(std::move(message));
    }
    // Looked at before the message is moved away on return.
    if (meansAllowed(message)) {
        step_ = Step::allowed;
    }
    return Deliver{std::move(message)};
}

std::optional<std::vector<Message>> PairRequestClient::confirm() {
    if (step_ != Step::comparing) {
        return std::nullopt;
    }
    // The consent may already be among the held messages, so they are searched before the exchange
    // empties the list. With none held, the caller gets an empty list, which differs from the
    // nothing of a wrong step.
    step_ = std::ranges::any_of(held_, meansAllowed) ? Step::allowed : Step::confirmed;
    heldBytes_ = 0;
    return std::exchange(held_, {});
}

PairRequestClient::Outcome PairRequestClient::answerNonce(const Message& message) {
    const auto* answer = message.as<Messages::PairNonce>();
    const auto code = answer ? PairCode::code(requester_, host_, nonce_, answer->nonce) : std::nullopt;
    if (!code) {
        return Close{};
    }
    step_ = Step::comparing;
    code_ = *code;
    // The viewer's nonce leaves only here, once the host's is known and the code is fixed.
    return Reply{Messages::PairNonce{nonce_}};
}

PairRequestClient::Outcome PairRequestClient::hold(Message message) {
    // The host gets one nonce only, so a second one closes, as does a 33rd message.
    if (message.as<Messages::PairNonce>() || held_.size() >= maxHeld) {
        return Close{};
    }
    const auto length = frameLength(message);
    // The sum may reach the limit exactly: with 8,000,000 bytes held, a message of 388,608 still
    // fits.
    if (!length || heldBytes_ + *length > maxHeldBytes) {
        return Close{};
    }
    held_.push_back(std::move(message));
    heldBytes_ += *length;
    return Held{};
}

} // namespace WimbraKit
