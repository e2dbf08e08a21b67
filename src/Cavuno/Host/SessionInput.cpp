/*
 * Replays a viewer's input on this computer and lets go of it when the viewer falls silent. For
 * each message, inject finds out whether it is a release, checks display and permission for the
 * others, and replays it through the session's injector. Beside it, watchInput runs as a task of
 * the session and compares the time with lastReceived, which the dispatcher sets on every message.
 */
#include "Cavuno/Host/SessionInput.h"

#include "WimbraKit/Input/InputWatchdog.h"

namespace Cavuno {
namespace {

using namespace WimbraKit;

// The last lambda takes the types without one of their own, so text, pen and pointer moves are
// never releases. A scroll counts if either its phase or its momentum has ended.
bool isRelease(const Message& message) {
    const Base::Overloaded test{
        [](const Messages::PointerButton& button) { return !button.isDown; },
        [](const Messages::Key& key) { return !key.isDown; },
        [](const Messages::Scroll& scroll) {
            const ScrollEvent& event = scroll.event;
            return event.phase == ScrollPhase::ended || event.phase == ScrollPhase::cancelled ||
                   event.momentumPhase == MomentumPhase::ended;
        },
        [](const auto&) { return false; },
    };
    return std::visit(test, message);
}

/// Answers false for an action that this desktop lacks.
bool replay(InputInjector& input, Message message, Base::Rect bounds) {
    // Only an action can turn this false; a message that is not input passes through as done.
    bool isDone = true;
    const Base::Overloaded perform{
        [&](Messages::PointerMove& move) { input.pointerMove(move.x, move.y, bounds); },
        [&](Messages::PointerButton& button) { input.pointerButton(button.button, button.isDown); },
        [&](Messages::Scroll& scroll) { input.scroll(scroll.event); },
        [&](Messages::Key& key) { input.key(key.code, key.isDown, key.modifiers); },
        [&](Messages::Text& text) { input.text(std::move(text.text)); },
        [&](Messages::Pen& pen) { input.pen(pen.sample, bounds); },
        [&](Messages::Action& action) { isDone = input.action(action.action); },
        [](auto&) {},
    };
    std::visit(perform, message);
    return isDone;
}

} // namespace

// Releases always go through, so that nothing stays held when the display or the permission has gone.
void SessionInput::inject(Session& session, Message message) {
    // Asked before the message is moved into replay. Releases are buttons, keys and scrolls, which
    // replay without bounds, so an empty rectangle does them no harm.
    const bool release = isRelease(message);
    const Base::Rect bounds = boundsOfSharedDisplay(session);
    if (!release && bounds.isEmpty()) {
        return;
    }
    const bool canInjectInput = permissions_.checkInputControl();
    briefing_.sendPermissionNotices(session);
    if (!release && !canInjectInput) {
        return;
    }
    const auto* action = message.as<Messages::Action>();
    // Copied out, because the pointer leads into the message that the next line moves away.
    const std::optional<RemoteAction> asked = action ? std::optional(action->action) : std::nullopt;
    const bool isDone = replay(session.input, std::move(message), bounds);
    if (asked) {
        briefing_.reportAction(session, *asked, isDone);
    }
}

// Empty both when no display is selected and when the selected one is no longer found.
Base::Rect SessionInput::boundsOfSharedDisplay(const Session& session) const {
    const auto display = session.displayID ? host_.services.displays.find(*session.displayID) : std::nullopt;
    return display ? display->bounds : Base::Rect{};
}

// Any message counts as a sign of life, so a viewer's pings keep its keys down.
Base::Task<> SessionInput::watchInput(Session& session) {
    // The loop has no end of its own; it stops when the session is destroyed and its tasks are
    // cancelled.
    while (true) {
        co_await Base::sleepFor(InputWatchdog::checkInterval);
        const Base::Duration silence = host_.services.executor.now() - session.lastReceived;
        if (InputWatchdog::shouldRelease(silence, session.input.isHolding())) {
            sessionLogger.notice("No input for {:.1f} seconds, releasing held input", Base::Seconds(silence).count());
            session.input.releaseAll();
        }
    }
}

} // namespace Cavuno
