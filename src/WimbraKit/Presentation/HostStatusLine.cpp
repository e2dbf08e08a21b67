#include "WimbraKit/Presentation/HostStatusLine.h"

#include "Base/Strings.h"

namespace WimbraKit {

HostStatusLine HostStatusLine::make(const std::optional<std::string>& clientName, bool isPaused,
                                    std::optional<Transport> transport, const HostPermissions& permissions) {
    if (clientName) {
        const std::optional<std::string> route = transport ? std::optional(routeTitle(*transport)) : std::nullopt;
        if (isPaused) {
            return {Base::localized("{} paused", *clientName), route, Tone::ready};
        }
        return {Base::localized("Sharing with {}", *clientName), route, Tone::sharing};
    }
    if (!permissions.canContinue()) {
        return {Base::localizedCount("{} permissions needed", std::ssize(permissions.missing())), permissions.summary(),
                Tone::warning};
    }
    return {Base::localized("Ready to connect"), std::nullopt, Tone::ready};
}

MenuBarGlyph menuBarGlyph(bool isSharing, const HostPermissions& permissions) {
    if (!permissions.canContinue()) {
        return MenuBarGlyph::attention;
    }
    return isSharing ? MenuBarGlyph::sharing : MenuBarGlyph::idle;
}

std::string_view rawValue(MenuBarGlyph glyph) {
    switch (glyph) {
    case MenuBarGlyph::sharing: return "MenuBarIconSharing";
    case MenuBarGlyph::attention: return "MenuBarIconAttention";
    case MenuBarGlyph::idle: break;
    }
    return "MenuBarIcon";
}

std::optional<MenuBarGlyph> menuBarGlyph(std::string_view imageName) {
    for (const MenuBarGlyph glyph : {MenuBarGlyph::idle, MenuBarGlyph::sharing, MenuBarGlyph::attention}) {
        if (rawValue(glyph) == imageName) {
            return glyph;
        }
    }
    return std::nullopt;
}

} // namespace WimbraKit
