/*
 * Moves the application bundle to the path that AppRelocation names, starts it there and gives
 * this process the status to exit with. Moving, launching and changing the login item go through
 * failureOf, which turns an exception into a message, so that a failure leads to the next fallback
 * instead of ending the start. The state of the login item travels as an argument to the
 * relaunched copy, which registers itself again from its new place.
 */
#include "Cavuno/App/Relocation.h"

#include "Base/Log.h"
#include "WimbraKit/Support/AppRelocation.h"

#include <algorithm>

namespace Cavuno {
namespace {

using LoginStatus = Platform::LoginItem::Status;

constexpr Base::Logger relocationLog{Base::hostSubsystem, "relocation"};
constexpr auto registrationRetryDelay = 500ms;

/// Runs `step`, and gives what it failed with.
std::optional<std::string> failureOf(const std::function<void()>& step) {
    try {
        step();
        return std::nullopt;
    } catch (const std::exception& failure) {
        // The text is copied into the returned string here, because what() points into an
        // exception that ends with this handler.
        return failure.what();
    }
}

} // namespace

std::optional<int> Relocation::relocateIfNeeded(const std::vector<std::string>& arguments) const {
    // A copy started with this argument only renews its login item and goes on starting. It
    // returns before a target is asked for, so it cannot move again.
    if (std::find(arguments.begin(), arguments.end(), reregisterArgument) != arguments.end()) {
        reregisterLoginItem();
        return std::nullopt;
    }
    const std::optional<Base::Path> target = WimbraKit::AppRelocation::action(bundle, home, exists).moveTo;
    if (!target) {
        return std::nullopt;
    }

    // Read while the bundle is still at its old path. Both launch attempts use this one answer.
    const bool opensAtLogin = loginItem.status() == LoginStatus::enabled;
    if (const auto failure = failureOf([&] { move(bundle, *target); })) {
        relocationLog.error("staying at {}: move failed: {}", bundle.string(), *failure);
        return std::nullopt;
    }

    const auto relaunch = [&] { relaunchMovedApp(*target, opensAtLogin); };
    const auto relaunchFailure = failureOf(relaunch);
    if (!relaunchFailure) {
        relocationLog.notice("moved to {}; exiting for the relaunched copy", target->string());
        return EXIT_SUCCESS;
    }
    relocationLog.error("relaunch from {} failed: {}", target->string(), *relaunchFailure);

    // Undoing the move lets this process go on from the path it was started from, so the result is
    // then the same as if no move had been needed.
    const auto moveBackFailure = failureOf([&] { move(*target, bundle); });
    if (!moveBackFailure) {
        return std::nullopt;
    }
    relocationLog.error("could not move back to {}: {}", bundle.string(), *moveBackFailure);

    // The bundle could not be put back, so this process does not go on in either case: it exits
    // with success if the second launch works, and with failure if not.
    if (const auto failure = failureOf(relaunch)) {
        relocationLog.error("second relaunch from {} failed: {}; exiting", target->string(), *failure);
        return EXIT_FAILURE;
    }
    relocationLog.notice("relaunched from {} on the second try; exiting", target->string());
    return EXIT_SUCCESS;
}

void Relocation::reregisterLoginItem() const {
    if (loginItem.status() == LoginStatus::enabled) {
        if (const auto failure = failureOf([this] { loginItem.disable(); })) {
            relocationLog.error("unregistering the old login item failed: {}", *failure);
        }
    }
    // Registering is tried even if unregistering failed or the item was not enabled. It gets two
    // tries, 500 ms apart, and a second failure is only logged.
    const auto enable = [this] { loginItem.enable(); };
    if (const auto firstFailure = failureOf(enable)) {
        relocationLog.notice("registering the login item failed, retrying: {}", *firstFailure);
        pause(registrationRetryDelay);
        if (const auto failure = failureOf(enable)) {
            relocationLog.error("re-registering the login item failed: {}", *failure);
            return;
        }
    }
    relocationLog.notice("re-registered the login item at {}", bundle.string());
}

void Relocation::relaunchMovedApp(const Base::Path& at, bool reregisterLoginItem) const {
    launch(at, reregisterLoginItem ? std::vector{std::string(reregisterArgument)} : std::vector<std::string>());
}

} // namespace Cavuno
