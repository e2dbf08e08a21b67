#include "WimbraKit/Input/HeldKeyRepeat.h"

#include <utility>

namespace WimbraKit {

using Kind = HeldKeyRepeat::Effect::Kind;

HeldKeyRepeat::Effects HeldKeyRepeat::hold(std::uint16_t key) {
    if (isHolding()) {
        return {};
    }
    state_ = State::waiting;
    key_ = key;
    released_.reset();
    return {{Kind::schedule, key}};
}

HeldKeyRepeat::Effects HeldKeyRepeat::delayElapsed(std::uint16_t key) {
    if (!is(State::waiting, key)) {
        return {};
    }
    state_ = State::repeating;
    return {{Kind::begin}};
}

HeldKeyRepeat::Effects HeldKeyRepeat::letGo(std::uint16_t key, Base::Instant at) {
    if (is(State::repeating, key)) {
        released_ = Release{key, at};
    }
    return key_ == key ? stop() : Effects();
}

HeldKeyRepeat::Effects HeldKeyRepeat::tap(std::uint16_t key, Base::Instant at) {
    if (is(State::repeating, key)) {
        return stop();
    }
    if (released_ && released_->key == key && at - released_->at < tapWindow) {
        released_.reset();
        return {};
    }
    Effects effects = is(State::waiting, key) ? stop() : Effects();
    effects.push_back({Kind::press, key});
    return effects;
}

HeldKeyRepeat::Effects HeldKeyRepeat::stop() {
    switch (std::exchange(state_, State::idle)) {
    case State::waiting: return {{Kind::cancel}};
    case State::repeating: return {{Kind::cancel}, {Kind::end}};
    case State::idle: break;
    }
    return {};
}

HeldKeyRepeat::Effects HeldKeyRepeat::forget() {
    const bool wasHolding = std::exchange(*this, {}).isHolding();
    return wasHolding ? Effects{{Kind::cancel}} : Effects();
}

} // namespace WimbraKit
