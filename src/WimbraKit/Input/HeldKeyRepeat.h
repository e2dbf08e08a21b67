#pragma once

#include "Base/Clock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace WimbraKit {

/// Decides whether a touch on a repeating key of the screen presses it once or repeats it. A value without a clock:
/// its owner runs the timer and sends the keys, as the effects say. Keys are HID usages.
class HeldKeyRepeat {
public:
    struct Effect {
        enum class Kind {
            schedule, ///< Start the timer that calls `delayElapsed` for `key`.
            press,    ///< Send `key` once.
            cancel,   ///< Stop that timer.
            begin,    ///< Start repeating the held key.
            end,      ///< Stop repeating.
        };

        Kind kind;
        std::uint16_t key = 0;

        bool operator==(const Effect&) const = default;
    };
    using Effects = std::vector<Effect>;

    /// The touch that ends a repeat may also be recognised as a tap, this much later.
    static constexpr auto tapWindow = 500ms;

    [[nodiscard]] bool isHolding() const { return state_ != State::idle; }

    [[nodiscard]] Effects hold(std::uint16_t key);
    [[nodiscard]] Effects delayElapsed(std::uint16_t key);
    [[nodiscard]] Effects letGo(std::uint16_t key, Base::Instant at);
    [[nodiscard]] Effects tap(std::uint16_t key, Base::Instant at);
    [[nodiscard]] Effects stop();
    /// Starts afresh without ending a repeat, for when the host's keys have been released some other way.
    [[nodiscard]] Effects forget();

private:
    enum class State { waiting, repeating, idle };

    struct Release {
        std::uint16_t key;
        Base::Instant at;
    };

    [[nodiscard]] bool is(State state, std::uint16_t key) const { return state_ == state && key_ == key; }

    State state_ = State::idle;
    std::uint16_t key_ = 0;
    /// The end of the last repeat.
    std::optional<Release> released_;
};

} // namespace WimbraKit
