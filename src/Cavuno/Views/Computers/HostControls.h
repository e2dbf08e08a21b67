#pragma once

#include "WimbraKit/Presentation/HostItem.h"

#include <functional>

class QWidget;

// The small views that every form of a paired computer is made of. They keep no state, and act only through
// `HostActions`. Main thread only.
namespace Cavuno {

namespace Style {
class Menu;
}

struct HostActions {
    using OnHost = std::function<void(const WimbraKit::PairedHost&)>;

    std::function<void(const WimbraKit::PairedHost&, std::optional<std::uint32_t> display)> connect;
    /// Ends the connection attempt that is under way.
    std::function<void()> cancel;
    OnHost chooseDisplay;
    OnHost toggleRemoteAccess;
    /// These two ask the user first.
    OnHost rename;
    OnHost unpair;
};

/// "Connect", or "Cancel" while connecting. Unless compact, it is as wide as is offered.
QWidget* connectButton(const WimbraKit::HostItem& item, const HostActions& actions, bool isCompact);

enum class MoreButtonForm { well, onImage, wide };

/// Opens the computer's menu.
QWidget* moreButton(const WimbraKit::HostItem& item, const HostActions& actions, MoreButtonForm form);

void fillHostMenu(Style::Menu& menu, const WimbraKit::PairedHost& host, const HostActions& actions);

QWidget* remoteAccessBadge(bool iconOnly);
QWidget* statusDot(WimbraKit::HostStatus status);
QWidget* statusChip(WimbraKit::HostStatus status);

/// Null for fewer than two displays.
QWidget* displayCountBadge(std::optional<int> count);

} // namespace Cavuno
