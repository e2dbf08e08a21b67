#include "WimbraKit/Presentation/HostStatusLine.h"

#include "Base/Strings.h"

namespace WimbraKit {

namespace {

bool keepsEveryoneOut(const std::optional<HostingTrouble>& trouble) {
    return trouble && trouble->reach == HostingTrouble::Reach::nobody;
}

} // namespace

HostStatusLine HostStatusLine::make(const std::optional<std::string>& clientName, bool isPaused,
                                    std::optional<Transport> transport, const HostPermissions& permissions,
                                    const std::optional<HostingTrouble>& trouble) {
    if (clientName) {
        const std::optional<std::string> route = transport ? std::optional(routeTitle(*transport)) : std::nullopt;
        if (isPaused) {
            return {Base::localized("{} paused", *clientName), route, Tone::ready};
        }
        return {Base::localized("Sharing with {}", *clientName), route, Tone::sharing};
    }
    // Granting permissions would not let anybody in.
    if (keepsEveryoneOut(trouble)) {
        return {Base::localized("Not accepting connections"), trouble->text, Tone::warning};
    }
    if (!permissions.canContinue()) {
        return {Base::localizedCount("{} permissions needed", std::ssize(permissions.missing())), permissions.summary(),
                Tone::warning};
    }
    if (trouble && trouble->reach == HostingTrouble::Reach::thisNetwork) {
        return {Base::localized("Ready on this network only"), trouble->text, Tone::warning};
    }
    if (trouble) {
        return {Base::localized("Ready to connect"), trouble->text, Tone::warning};
    }
    return {Base::localized("Ready to connect"), std::nullopt, Tone::ready};
}

MenuBarGlyph menuBarGlyph(bool isSharing, const HostPermissions& permissions,
                          const std::optional<HostingTrouble>& trouble) {
    if (!permissions.canContinue() || keepsEveryoneOut(trouble)) {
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
