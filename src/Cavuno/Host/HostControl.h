#pragma once

#include "Base/Observed.h"
#include "Cavuno/Input/KeyboardLayoutSwitcher.h"
#include "Cavuno/Media/DisplayResolution.h"
#include "Cavuno/Media/MacOutputMute.h"
#include "WimbraKit/Session/ControlArbiter.h"

namespace Cavuno {

struct HostServices;

/// The one owner of what a session may change on the whole computer: keyboard layout, output mute and display mode.
/// It carries out the arbiter's decisions. The host model owns it; main thread only.
class HostControl {
public:
    /// How the arbiter's effects reach one connection. They run inside the call that caused them, and see the arbiter
    /// already changed.
    struct Handlers {
        std::function<void(const std::string& by)> takenOver = [](const std::string&) {};
        std::function<void()> releaseInput = [] {};
        std::function<void()> stopCapture = [] {};
        std::function<void()> close = [] {};
        /// The host's user is sending this controller away; the three above follow.
        std::function<void()> disconnected = [] {};
    };

    /// Puts back a layout and a mute that an earlier run left behind.
    explicit HostControl(const HostServices& services);

    [[nodiscard]] const WimbraKit::ControlArbiter& arbiter() const { return *arbiter_; }

    /// 1 for the first connection of the process, and one more for each that follows.
    [[nodiscard]] std::uint64_t nextConnection() { return ++lastConnection_; }

    /// Gives the display to take up again, for a device that comes back during its pause.
    std::optional<std::uint32_t> admit(WimbraKit::ControlArbiter::Controller controller, Handlers handlers);
    void end(std::uint64_t connection);
    /// The host's user sends the active controller away.
    void disconnect();

    void pause(std::uint64_t connection, std::optional<std::uint32_t> displayID, Base::Instant until);
    void resume(std::uint64_t connection);
    void forgetPause(std::string_view deviceID);

    // These change nothing unless the connection is in control.
    [[nodiscard]] bool switchKeyboardLayout(std::string_view layoutID, std::uint64_t connection);
    void muteOutput(std::uint64_t connection);
    void switchDisplayMode(std::uint32_t displayID, std::uint32_t panelWidth, std::uint32_t panelHeight,
                           std::uint64_t connection);

    // These change nothing unless it was this connection that made the change.
    void restoreKeyboardLayout(std::uint64_t connection) { release(Resource::keyboardLayout, connection); }
    void restoreOutputMute(std::uint64_t connection) { release(Resource::outputMute, connection); }
    void restoreDisplayMode(std::uint64_t connection) { release(Resource::displayMode, connection); }

    void restoreAll();

private:
    using Arbiter = WimbraKit::ControlArbiter;
    using Resource = Arbiter::Resource;

    template <typename Decision>
    auto decide(Decision decision);
    std::optional<std::uint32_t> apply(const Arbiter::Effects& effects);
    [[nodiscard]] Handlers handlersOf(const Arbiter::Controller& controller) const;
    [[nodiscard]] bool acquire(Resource resource, std::uint64_t connection);
    void release(Resource resource, std::uint64_t connection);
    void putBack(Resource resource);

    Base::Executor& executor_;
    Base::Observed<Arbiter> arbiter_;
    KeyboardLayoutSwitcher keyboardLayouts_;
    MacOutputMute outputMute_;
    DisplayResolution resolution_;
    std::map<std::uint64_t, Handlers> handlers_;
    std::uint64_t lastConnection_ = 0;
};

} // namespace Cavuno
