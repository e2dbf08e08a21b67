#pragma once

#include "Platform/InputSink.h"
#include "Platform/Linux/X11/XConnection.h"

namespace Platform {

/// The locks and settings of the server's keyboard, through the XKB extension. Any thread.
class XKeyboard {
public:
    struct Repeat {
        std::chrono::milliseconds delay;
        std::chrono::milliseconds interval;
    };

    /// Throws `std::runtime_error` when the server lacks XKB.
    explicit XKeyboard(const XConnection& x);

    /// A key map without a Num Lock key has no Num Lock: it is never locked, and setting it does nothing.
    [[nodiscard]] bool isLocked(KeyLock lock) const;
    void setLocked(KeyLock lock, bool isLocked) const;
    [[nodiscard]] bool isCapsLocked() const { return isLocked(KeyLock::capsLock); }
    void setCapsLocked(bool isLocked) const { setLocked(KeyLock::capsLock, isLocked); }

    /// Which of the key map's layouts is selected.
    [[nodiscard]] std::size_t group() const;
    void setGroup(std::size_t group) const;

    [[nodiscard]] std::optional<Repeat> repeat() const;

private:
    /// The modifier that the lock sets, which for Num Lock the key map chooses.
    [[nodiscard]] std::uint8_t mask(KeyLock lock) const;

    const XConnection& x_;
};

} // namespace Platform
