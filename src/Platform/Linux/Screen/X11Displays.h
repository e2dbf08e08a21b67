#pragma once

#include "Base/Watchers.h"
#include "Platform/DisplayModes.h"
#include "Platform/Displays.h"
#include "Platform/Linux/Screen/ModeRestoreRecord.h"

namespace Platform {

/// The displays of an X server: its active RandR outputs, at scale 1. Without a server there are none.
///
/// Making it restores the modes that an earlier run left switched, and destroying it those of this run.
/// It lives on `loop`'s thread.
class X11Displays final : public Displays, public DisplayModes {
public:
    /// An empty name means $DISPLAY.
    X11Displays(Base::EventLoop& loop, UserDefaults& defaults, const std::string& displayName = {});
    ~X11Displays() override;

    [[nodiscard]] const std::vector<Display>& list() const override { return displays_; }
    [[nodiscard]] bool isOnline(std::uint32_t id) const override { return output(id) != nullptr; }
    Base::Hold watch(std::function<void()> onChange) override { return watchers_.add(std::move(onChange)); }

    [[nodiscard]] std::optional<ScreenMode> currentMode(std::uint32_t display) const override;
    [[nodiscard]] std::vector<ScreenMode> modes(std::uint32_t display) const override;
    [[nodiscard]] bool switchMode(std::uint32_t display, const ScreenMode& mode) override;
    void restoreModes() override;

private:
    [[nodiscard]] const Output* output(std::uint32_t display) const;
    [[nodiscard]] bool arrange(const std::vector<Output>& outputs, Base::PixelSize leastScreenSize);
    void reload();
    void handleEvents();

    Base::EventLoop& loop_;
    UserDefaults& defaults_;
    std::optional<XConnection> x_;
    std::optional<RandR> randr_;
    std::vector<Output> outputs_;
    std::vector<Display> displays_;
    /// What the watchers last heard of.
    std::vector<Display> announced_;
    std::optional<ModeRestoreRecord> record_;
    Base::Watchers<> watchers_;
    Base::Hold eventWatch_;
    Base::Hold eventCheck_;
};

} // namespace Platform
