#pragma once

#include "WimbraKit/Input/KeyChord.h"

#include <array>

// What there is to know about a `RemoteAction` beyond its byte on the wire.
namespace WimbraKit {

constexpr std::array allRemoteActions{
    RemoteAction::missionControl,  RemoteAction::appExpose,          RemoteAction::showDesktop,
    RemoteAction::launchpad,       RemoteAction::notificationCenter, RemoteAction::spaceLeft,
    RemoteAction::spaceRight,      RemoteAction::appSwitcher,        RemoteAction::spotlight,
    RemoteAction::previousDisplay, RemoteAction::nextDisplay,
};

/// The stored form: the enumerator's name.
[[nodiscard]] std::string_view rawValue(RemoteAction action);
[[nodiscard]] std::optional<RemoteAction> remoteAction(std::string_view rawValue);

[[nodiscard]] std::string title(RemoteAction action);
/// The name of the image that stands for the action.
[[nodiscard]] std::string_view symbol(RemoteAction action);
/// The feature's standard shortcut on a Mac.
[[nodiscard]] std::optional<KeyChord> shortcut(RemoteAction action);

/// Whether the viewer performs the action itself and never sends it.
[[nodiscard]] constexpr bool isLocal(RemoteAction action) {
    return action == RemoteAction::previousDisplay || action == RemoteAction::nextDisplay;
}

/// Whether the host keeps a modifier held afterwards, so that further requests step on.
[[nodiscard]] constexpr bool holdsModifiers(RemoteAction action) {
    return action == RemoteAction::appSwitcher;
}

} // namespace WimbraKit
