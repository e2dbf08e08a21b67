#pragma once

#include "Base/Clock.h"

#include <optional>

namespace Platform {

/// Tells which chunks of a recording come too late to be of use. A sound server that is kept busy elsewhere hands over
/// all that it held back meanwhile at once, faster than it plays: PipeWire's holds back every recording for 0.4 to
/// 0.7 s on a busy computer whenever a recording at a low rate begins, as a volume control's level meters make them.
/// Of that, only the newest is handed on. Sound that resumes after a pause, at its own pace, is all handed on.
class HeldBackSound {
public:
    /// The most of held-back sound that is handed on: the encoder's clock follows a delay of up to 40 ms gradually,
    /// and would start again within more, giving frames times that overlap those before, which the viewer drops.
    static constexpr Base::Duration mostHandedOn = 30ms;

    /// Whether a chunk that plays for `length` and came at `arrival` is held-back sound older than that.
    [[nodiscard]] bool isTooLate(Base::Duration length, Base::Uptime arrival);

private:
    /// Where the sound that has come ends, as though each chunk had been played on as it came. It never lies ahead
    /// of the chunk's arrival, so that it follows a device that runs a little fast.
    std::optional<Base::Uptime> end_;
    Base::Uptime lastArrival_;
    bool isCatchingUp_ = false;
};

} // namespace Platform
