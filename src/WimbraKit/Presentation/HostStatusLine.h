#pragma once

#include "WimbraKit/Presentation/HostPermissions.h"
#include "WimbraKit/Session/Transport.h"

namespace WimbraKit {

/// What keeps viewers from reaching the host, or some of them.
struct HostingTrouble {
    /// Who can still connect.
    enum class Reach { nobody, thisNetwork, everybody };

    Reach reach = Reach::nobody;
    /// Why, and what the user can do.
    std::string text;

    bool operator==(const HostingTrouble&) const = default;
};

/// The host's state in one line, as the panel and the main window show it.
struct HostStatusLine {
    enum class Tone { sharing, ready, warning };

    std::string text;
    std::optional<std::string> detail;
    Tone tone = Tone::ready;

    [[nodiscard]] static HostStatusLine make(const std::optional<std::string>& clientName, bool isPaused,
                                             std::optional<Transport> transport, const HostPermissions& permissions,
                                             const std::optional<HostingTrouble>& trouble = std::nullopt);

    bool operator==(const HostStatusLine&) const = default;
};

/// Which icon stands in the tray.
enum class MenuBarGlyph { idle, sharing, attention };

[[nodiscard]] MenuBarGlyph menuBarGlyph(bool isSharing, const HostPermissions& permissions,
                                        const std::optional<HostingTrouble>& trouble = std::nullopt);

/// The name of the glyph's image, and the way back.
[[nodiscard]] std::string_view rawValue(MenuBarGlyph glyph);
[[nodiscard]] std::optional<MenuBarGlyph> menuBarGlyph(std::string_view imageName);

} // namespace WimbraKit
