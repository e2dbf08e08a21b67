#include "WimbraKit/Input/RemoteAction.h"

#include "Base/Strings.h"

namespace WimbraKit {
namespace {

struct Description {
    std::string_view rawValue;
    std::string_view title;
    std::string_view symbol;
    std::optional<KeyChord> shortcut;
};

constexpr std::array<Description, allRemoteActions.size()> descriptions{{
    {"missionControl", "Mission Control", "rectangle.3.group", KeyChord{HIDUsage::upArrow, Modifiers::control}},
    {"appExpose", "App Windows", "macwindow.on.rectangle", KeyChord{HIDUsage::downArrow, Modifiers::control}},
    {"showDesktop", "Show Desktop", "menubar.dock.rectangle", KeyChord{HIDUsage::functionKey(11)}},
    {"launchpad", "Apps", "square.grid.3x3", std::nullopt},
    {"notificationCenter", "Notification Center", "bell", KeyChord{HIDUsage::letter('N'), Modifiers::function}},
    {"spaceLeft", "Move Left a Space", "arrow.left.square", KeyChord{HIDUsage::leftArrow, Modifiers::control}},
    {"spaceRight", "Move Right a Space", "arrow.right.square", KeyChord{HIDUsage::rightArrow, Modifiers::control}},
    {"appSwitcher", "Switch Apps", "command", KeyChord{HIDUsage::tab, Modifiers::command}},
    {"spotlight", "Spotlight", "magnifyingglass", KeyChord{HIDUsage::space, Modifiers::command}},
    {"previousDisplay", "Previous Display", "chevron.backward.2", std::nullopt},
    {"nextDisplay", "Next Display", "chevron.forward.2", std::nullopt},
}};

const Description& describe(RemoteAction action) {
    return descriptions.at(static_cast<std::size_t>(action));
}

} // namespace

std::string_view rawValue(RemoteAction action) {
    return describe(action).rawValue;
}

std::optional<RemoteAction> remoteAction(std::string_view rawValue) {
    for (const RemoteAction action : allRemoteActions) {
        if (describe(action).rawValue == rawValue) {
            return action;
        }
    }
    return std::nullopt;
}

std::string title(RemoteAction action) {
    const bool isProperName = action == RemoteAction::missionControl || action == RemoteAction::spotlight;
    const std::string_view english = describe(action).title;
    return std::string(isProperName ? english : Base::wording(english));
}

std::string_view symbol(RemoteAction action) {
    return describe(action).symbol;
}

std::optional<KeyChord> shortcut(RemoteAction action) {
    return describe(action).shortcut;
}

} // namespace WimbraKit
