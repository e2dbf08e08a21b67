/*
 * Turns the arbiter's decisions into actions on the computer and on the connections. A request
 * first changes the arbiter, mostly through decide(), and the flag or list of effects that comes
 * back is then carried out by the caller or by apply(). Handlers are kept by connection number
 * from admit() until end() or a Close effect removes them. A session's change to layout, mute or
 * display mode needs a successful acquire() first, and is undone once the arbiter gives the
 * resource up.
 */
#include "Cavuno/Host/HostControl.h"

#include "Cavuno/Host/HostServices.h"

namespace Cavuno {

HostControl::HostControl(const HostServices& services)
    : executor_(services.executor),
      keyboardLayouts_(services.inputSources, services.defaults),
      outputMute_(services.soundOutputs, services.defaults),
      resolution_(services.displayModes) {
    putBack(Resource::keyboardLayout);
    putBack(Resource::outputMute);
}

/// Runs `decision` on the arbiter as an observed change, and gives its answer.
template <typename Decision>
auto HostControl::decide(Decision decision) {
    // The result leaves the lambda through this variable, so a decision must return a type that
    // can be default-constructed.
    std::invoke_result_t<Decision, Arbiter&> answer{};
    arbiter_.update([&](Arbiter& arbiter) { answer = decision(arbiter); });
    return answer;
}

std::optional<std::uint32_t> HostControl::admit(Arbiter::Controller controller, Handlers handlers) {
    // Stored before the arbiter decides, since the effects of this admission may already be meant
    // for the new connection.
    handlers_[controller.connection] = std::move(handlers);
    return apply(decide([&](Arbiter& arbiter) { return arbiter.admit(controller, executor_.now()); }));
}

void HostControl::end(std::uint64_t connection) {
    // The handlers stay until the effects have run, as some of them may be for this very
    // connection.
    apply(decide([&](Arbiter& arbiter) { return arbiter.end(connection, executor_.now()); }));
    handlers_.erase(connection);
}

void HostControl::disconnect() {
    // Told before the arbiter changes, while it still names the active controller.
    if (const auto& active = arbiter_->active()) {
        handlersOf(*active).disconnected();
    }
    apply(decide([](Arbiter& arbiter) { return arbiter.disconnect(); }));
}

void HostControl::pause(std::uint64_t connection, std::optional<std::uint32_t> displayID, Base::Instant until) {
    arbiter_.update([&](Arbiter& arbiter) { arbiter.pause(connection, displayID, until); });
}

void HostControl::resume(std::uint64_t connection) {
    arbiter_.update([&](Arbiter& arbiter) { arbiter.resume(connection); });
}

void HostControl::forgetPause(std::string_view deviceID) {
    arbiter_.update([&](Arbiter& arbiter) { arbiter.forgetPause(deviceID); });
}

bool HostControl::switchKeyboardLayout(std::string_view layoutID, std::uint64_t connection) {
    if (!acquire(Resource::keyboardLayout, connection)) {
        return false;
    }
    if (keyboardLayouts_.select(layoutID)) {
        return true;
    }
    // The switcher has already put the user's own layout back.
    arbiter_.update([&](Arbiter& arbiter) { arbiter.release(Resource::keyboardLayout, connection); });
    return false;
}

void HostControl::muteOutput(std::uint64_t connection) {
    if (acquire(Resource::outputMute, connection)) {
        outputMute_.muteDefaultOutput();
    }
}

void HostControl::switchDisplayMode(std::uint32_t displayID, std::uint32_t panelWidth, std::uint32_t panelHeight,
                                    std::uint64_t connection) {
    // A switch that fails gives the resource up at once, or the arbiter would go on recording a
    // change that was not made.
    if (acquire(Resource::displayMode, connection) && !resolution_.switchDisplay(displayID, panelWidth, panelHeight)) {
        restoreDisplayMode(connection);
    }
}

// Goes past the arbiter, whose record of who holds what stays as it was.
void HostControl::restoreAll() {
    for (const Resource resource : Arbiter::allResources) {
        putBack(resource);
    }
}

// Carries the effects out in the order given. The result is the display of the last RestoreDisplay
// effect, or nothing if there is none.
std::optional<std::uint32_t> HostControl::apply(const Arbiter::Effects& effects) {
    std::optional<std::uint32_t> displayToResume;
    const Base::Overloaded carryOut{
        [&](const Arbiter::TakenOver& effect) { handlersOf(effect.controller).takenOver(effect.by); },
        [&](const Arbiter::ReleaseInput& effect) { handlersOf(effect.controller).releaseInput(); },
        [&](const Arbiter::StopCapture& effect) { handlersOf(effect.controller).stopCapture(); },
        [&](const Arbiter::Restore& effect) { putBack(effect.resource); },
        [&](const Arbiter::Close& effect) {
            // Copied before the entry is erased, so that close() runs on living handlers and finds
            // the map already without this connection.
            const Handlers handlers = handlersOf(effect.controller);
            handlers_.erase(effect.controller.connection);
            handlers.close();
        },
        [&](const Arbiter::RestoreDisplay& effect) { displayToResume = effect.displayID; },
    };
    for (const Arbiter::Effect& effect : effects) {
        std::visit(carryOut, effect);
    }
    return displayToResume;
}

// Returns a copy, so a handler that changes the map does not destroy the function that is running.
// An unknown connection gets the defaults, which do nothing.
HostControl::Handlers HostControl::handlersOf(const Arbiter::Controller& controller) const {
    const auto found = handlers_.find(controller.connection);
    return found == handlers_.end() ? Handlers{} : found->second;
}

bool HostControl::acquire(Resource resource, std::uint64_t connection) {
    return decide([&](Arbiter& arbiter) { return arbiter.acquire(resource, connection); });
}

void HostControl::release(Resource resource, std::uint64_t connection) {
    // A refusal means that the change is not this connection's, so what another one set stays in
    // place.
    if (decide([&](Arbiter& arbiter) { return arbiter.release(resource, connection); })) {
        putBack(resource);
    }
}

void HostControl::putBack(Resource resource) {
    switch (resource) {
    case Resource::keyboardLayout: keyboardLayouts_.restore(); break;
    case Resource::outputMute: outputMute_.restore(); break;
    case Resource::displayMode: resolution_.restore(); break;
    }
}

} // namespace Cavuno
