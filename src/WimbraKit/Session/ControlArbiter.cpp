/*
 * Keeps at most one active controller and turns a change of controller into a list of effects.
 * `admit` replaces the active one, `end` drops a connection that is going away, and `disconnect`
 * sends the active one off. `acquire` and `release` record which connection holds a resource, and
 * those records decide which restores are listed later. A pause belongs first to the active
 * controller; when its connection goes, a pause that is still running can be kept, and the next
 * `admit` uses it up.
 */
#include "WimbraKit/Session/ControlArbiter.h"

#include "Base/Strings.h"

#include <utility>

namespace WimbraKit {

std::string ControlArbiter::Controller::menuTitle() const {
    return name + " (" + label(kind) + ")";
}

ControlArbiter::Effects ControlArbiter::admit(Controller controller, Base::Instant now) {
    Effects effects;
    // Admitting the connection that is already active displaces nobody and leaves its resources
    // held, but still drops its pause.
    if (active_ && active_->connection != controller.connection) {
        // The same device and kind on a new connection is a reconnect: the old connection is
        // closed without a `TakenOver`, and its pause is kept for the check below.
        if (active_->kind == controller.kind && active_->deviceID == controller.deviceID) {
            keepRunningPause(now);
        } else {
            effects.emplace_back(TakenOver{*active_, controller.name});
        }
        addDisplacement(*active_, effects);
    }

    // Must follow the displacement, which may just have filled `paused_`. The kept pause is
    // cleared whoever arrives, so a device that returns after another one gets no
    // `RestoreDisplay`. For example, an app paused on display 2 until second 100 gets it back when
    // it reconnects at second 99, but not at second 100.
    const std::optional<Paused> kept = std::exchange(paused_, std::nullopt);
    if (kept && controller.kind == Kind::app && kept->deviceID == controller.deviceID && kept->until > now) {
        effects.emplace_back(RestoreDisplay{kept->displayID});
    }
    active_ = std::move(controller);
    activePause_.reset();
    return effects;
}

ControlArbiter::Effects ControlArbiter::end(std::uint64_t connection, Base::Instant now) {
    Effects effects;
    // Runs whether or not the connection is active; one that holds nothing, such as a controller
    // already displaced, adds no effect.
    addRestores(connection, effects);
    if (isActive(connection)) {
        // Only an app can be given its display back in `admit`, so a browser's pause is not kept.
        if (active_->kind == Kind::app) {
            keepRunningPause(now);
        }
        active_.reset();
        activePause_.reset();
    }
    return effects;
}

// Unlike `end`, this lists the full displacement and also forgets the kept pause, so the device
// starts afresh if it returns. With nobody active the list is empty.
ControlArbiter::Effects ControlArbiter::disconnect() {
    Effects effects;
    if (active_) {
        addDisplacement(*active_, effects);
    }
    active_.reset();
    activePause_.reset();
    paused_.reset();
    return effects;
}

void ControlArbiter::pause(std::uint64_t connection, std::optional<std::uint32_t> displayID, Base::Instant until) {
    if (isActive(connection)) {
        // The device ID is copied into the pause so that it can be matched after the connection
        // has gone. A call without a display also erases an earlier pause.
        activePause_ = displayID ? std::optional(Paused{active_->deviceID, *displayID, until}) : std::nullopt;
    }
}

void ControlArbiter::resume(std::uint64_t connection) {
    if (isActive(connection)) {
        activePause_.reset();
    }
}

// Looks at both places, since the device's pause may be the kept one or that of the active
// connection.
void ControlArbiter::forgetPause(std::string_view deviceID) {
    if (paused_ && paused_->deviceID == deviceID) {
        paused_.reset();
    }
    if (activePause_ && activePause_->deviceID == deviceID) {
        activePause_.reset();
    }
}

bool ControlArbiter::acquire(Resource resource, std::uint64_t connection) {
    if (!isActive(connection)) {
        return false;
    }
    // Overwriting takes nothing from another connection: a controller's holdings are released when
    // it is displaced or ends, so any holder present is the active connection itself. Acquiring
    // twice still needs one release only.
    holders_[resource] = connection;
    return true;
}

bool ControlArbiter::release(Resource resource, std::uint64_t connection) {
    if (!holds(resource, connection)) {
        return false;
    }
    holders_.erase(resource);
    return true;
}

bool ControlArbiter::holds(Resource resource, std::uint64_t connection) const {
    const auto holder = holders_.find(resource);
    return holder != holders_.end() && holder->second == connection;
}

std::string_view ControlArbiter::rawValue(Kind kind) {
    return kind == Kind::app ? "app" : "browser";
}

// The inverse of `rawValue`. The match is exact, so "App" gives nothing.
std::optional<ControlArbiter::Kind> ControlArbiter::kind(std::string_view rawValue) {
    for (const Kind candidate : {Kind::app, Kind::browser}) {
        if (ControlArbiter::rawValue(candidate) == rawValue) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string ControlArbiter::label(Kind kind) {
    return std::string(Base::wording(rawValue(kind)));
}

std::string ControlArbiter::takeoverMessage(std::string_view name) {
    return Base::localized("Another device ({}) took control of this Mac", name);
}

bool ControlArbiter::isActive(std::uint64_t connection) const {
    return active_ && active_->connection == connection;
}

// Must run before `activePause_` is reset. A pause that ends exactly at `now` has run out and is
// not kept.
void ControlArbiter::keepRunningPause(Base::Instant now) {
    if (activePause_ && activePause_->until > now) {
        paused_ = activePause_;
    }
}

// The owner carries effects out in list order, so input is released, capture stopped and resources
// restored before the connection is closed.
void ControlArbiter::addDisplacement(const Controller& controller, Effects& effects) {
    effects.emplace_back(ReleaseInput{controller});
    effects.emplace_back(StopCapture{controller});
    addRestores(controller.connection, effects);
    effects.emplace_back(Close{controller});
}

void ControlArbiter::addRestores(std::uint64_t connection, Effects& effects) {
    for (const Resource resource : allResources) {
        // `release` erases the record as it answers, so a restore is listed once even if `end`
        // follows for a displaced connection.
        if (release(resource, connection)) {
            effects.emplace_back(Restore{resource});
        }
    }
}

} // namespace WimbraKit
