#include "Relay/Visit.h"

#include "Base/Crypto.h"
#include "Quon/Error.h"

#include <algorithm>
#include <utility>

namespace Relay {

using namespace Quon::RelayFrames;

Visit::Visit(Directory& directory, Base::Bytes binding, Line line)
    : directory_(directory), binding_(std::move(binding)), line_(std::move(line)) {
    Base::fillRandom(challenge_.nonce);
    line_.send(Quon::encodeRelayFrame(challenge_));
}

Visit::~Visit() {
    if (key_) {
        directory_.erase(*key_);
    }
}

bool Visit::receive(Base::ByteView message) {
    const auto frames = Quon::decodeRelayMessage(message);
    return frames && std::all_of(frames->begin(), frames->end(), std::bind_front(&Visit::take, this));
}

bool Visit::take(const Quon::RelayFrame& frame) {
    if (const auto* packet = std::get_if<Packet>(&frame); packet && key_) {
        // Silence about an absent receiver tells nobody who is here. The sender's name is our word, never its own.
        if (const auto receiver = directory_.find(packet->peer); receiver != directory_.end()) {
            receiver->second->line_.send(Quon::encodeRelayFrame(Packet{*key_, packet->payload}));
        }
        return true;
    }
    if (const auto* login = std::get_if<Login>(&frame); login && !key_ && isGenuine(*login)) {
        logIn(login->key);
        return true;
    }
    return false;
}

bool Visit::isGenuine(const Login& login) const {
    try {
        return Quon::NodeId::fromBytes(login.key).hasSigned(Quon::loginStatement(challenge_, binding_),
                                                            login.signature);
    } catch (const Quon::Error&) {
        return false;
    }
}

void Visit::logIn(const Quon::KeyBytes& key) {
    key_ = key;
    line_.send(Quon::encodeRelayFrame(Welcome{}));
    // The newer connection wins: the older is most likely one that the node has lost without our noticing.
    if (Visit* former = std::exchange(directory_[key], this)) {
        former->key_.reset();
        const auto hangUp = former->line_.hangUp;
        hangUp();
    }
}

} // namespace Relay
