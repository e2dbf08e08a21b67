#pragma once

#include "Platform/DisplayAwake.h"

namespace Cavuno {

/// Keeps the display awake while any session captures it, with one hold for them all.
/// The host model owns it; main thread only.
class DisplayAwakeHold {
public:
    explicit DisplayAwakeHold(Platform::DisplayAwake& awake) : awake_(awake) {}

    /// Takes whether one session had a streamer before, and whether it has one now.
    void updateDisplayAwake(bool wasHeld, bool isHeld);

private:
    Platform::DisplayAwake& awake_;
    int holdCount_ = 0;
    Base::Hold assertion_;
};

} // namespace Cavuno
