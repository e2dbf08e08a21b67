#pragma once

#include "Platform/Folders.h"
#include "Platform/LoginItem.h"

namespace Platform {

/// The login item as an XDG autostart entry. An entry that the desktop's settings switched off counts as disabled, and
/// enabling writes it anew, so no approval is ever outstanding.
class AutostartLoginItem final : public LoginItem {
public:
    AutostartLoginItem(const Folders& folders, Base::Path executable);

    [[nodiscard]] Status status() const override;
    void enable() override;
    void disable() override;

private:
    Base::Path entry_;
    Base::Path executable_;
};

} // namespace Platform
