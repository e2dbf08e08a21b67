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
    /// How far behind its arrival held-back sound may end and still be handed on. The encoder's clock follows a delay
    /// of up to 40 ms gradually, and would start again within more, giving frames times that overlap those before,
    /// which the viewer drops; the first chunk after the wait, which is handed on too, comes 10 ms nearer to that.
    static constexpr Base::Duration mostHandedOn = 20ms;

    /// Whether a chunk that plays for `length` and came at `arrival` is held-back sound older than that.
    [[nodiscard]] bool isTooLate(Base::Duration length, Base::Uptime arrival);

    /// The chunk handed on has been dealt with: what came meanwhile waited for that, not for the server.
    void handedOn(Base::Uptime done) { lastArrival_ = done; }

private:
    /// Where the sound that has come ends, were it played as it came: where the last chunk came while the sound keeps
    /// pace, whatever the device's clock, and from there on for what comes after a wait, though never ahead of now.
    std::optional<Base::Uptime> end_;
    /// When the last chunk came, or was dealt with.
    Base::Uptime lastArrival_;
    bool isCatchingUp_ = false;
    /// When the first chunk after the last long wait came, and how long what came after it plays: held-back sound
    /// comes faster than it plays, on the whole, though a chunk of it may come late.
    Base::Uptime waitEnded_;
    Base::Duration cameSinceWait_{};
};

} // namespace Platform
