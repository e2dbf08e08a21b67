#pragma once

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

    [[nodiscard]] bool isCapsLocked() const;
    void setCapsLocked(bool isLocked) const;

    /// Which of the key map's layouts is selected.
    [[nodiscard]] std::size_t group() const;
    void setGroup(std::size_t group) const;

    [[nodiscard]] std::optional<Repeat> repeat() const;

private:
    const XConnection& x_;
};

} // namespace Platform
