#pragma once

#include "Base/Clock.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace WimbraKit {

/// Decides which one viewer controls the computer, and remembers which connection changed what on it. It does nothing
/// itself: its owner carries out the effects that it returns, in order, before the next call.
class ControlArbiter {
public:
    enum class Kind { app, browser };

    struct Controller {
        Kind kind = Kind::app;
        /// The viewer's node ID.
        std::string deviceID;
        std::string name;
        std::uint64_t connection = 0;

        /// "Office iPad (app)".
        [[nodiscard]] std::string menuTitle() const;
        bool operator==(const Controller&) const = default;
    };

    /// What a session may change and must give back. Restores are always listed in this order.
    enum class Resource { keyboardLayout, outputMute, displayMode };
    static constexpr std::array allResources{Resource::keyboardLayout, Resource::outputMute, Resource::displayMode};

    /// A device that comes back before `until` takes up the display that it paused on.
    struct Paused {
        std::string deviceID;
        std::uint32_t displayID = 0;
        Base::Instant until;
        bool operator==(const Paused&) const = default;
    };

    struct TakenOver {
        Controller controller;
        std::string by;
        bool operator==(const TakenOver&) const = default;
    };
    struct ReleaseInput {
        Controller controller;
        bool operator==(const ReleaseInput&) const = default;
    };
    struct StopCapture {
        Controller controller;
        bool operator==(const StopCapture&) const = default;
    };
    struct Restore {
        Resource resource;
        bool operator==(const Restore&) const = default;
    };
    struct Close {
        Controller controller;
        bool operator==(const Close&) const = default;
    };
    /// For the controller that was just admitted.
    struct RestoreDisplay {
        std::uint32_t displayID = 0;
        bool operator==(const RestoreDisplay&) const = default;
    };
    using Effect = std::variant<TakenOver, ReleaseInput, StopCapture, Restore, Close, RestoreDisplay>;
    using Effects = std::vector<Effect>;

    [[nodiscard]] const std::optional<Controller>& active() const { return active_; }
    /// The pause kept for a device whose connection has gone.
    [[nodiscard]] const std::optional<Paused>& paused() const { return paused_; }
    [[nodiscard]] const std::optional<Paused>& activePause() const { return activePause_; }

    /// The newest claim wins.
    [[nodiscard]] Effects admit(Controller controller, Base::Instant now);
    /// The connection is already going away, so only its restores are listed.
    [[nodiscard]] Effects end(std::uint64_t connection, Base::Instant now);
    /// The host's user sends the active controller away.
    [[nodiscard]] Effects disconnect();

    /// Ignored unless the connection is the active one. Without a display there is nothing to come back to.
    void pause(std::uint64_t connection, std::optional<std::uint32_t> displayID, Base::Instant until);
    void resume(std::uint64_t connection);
    void forgetPause(std::string_view deviceID);

    /// Only the active connection may change a resource.
    [[nodiscard]] bool acquire(Resource resource, std::uint64_t connection);
    /// Answers whether the connection held the resource.
    bool release(Resource resource, std::uint64_t connection);
    [[nodiscard]] bool holds(Resource resource, std::uint64_t connection) const;

    [[nodiscard]] static std::string_view rawValue(Kind kind);
    [[nodiscard]] static std::optional<Kind> kind(std::string_view rawValue);
    [[nodiscard]] static std::string label(Kind kind);

    /// What a displaced viewer shows its user.
    [[nodiscard]] static std::string takeoverMessage(std::string_view name);

    bool operator==(const ControlArbiter&) const = default;

private:
    [[nodiscard]] bool isActive(std::uint64_t connection) const;
    void keepRunningPause(Base::Instant now);
    void addDisplacement(const Controller& controller, Effects& effects);
    void addRestores(std::uint64_t connection, Effects& effects);

    std::optional<Controller> active_;
    std::optional<Paused> paused_;
    std::optional<Paused> activePause_;
    std::map<Resource, std::uint64_t> holders_;
};

} // namespace WimbraKit
