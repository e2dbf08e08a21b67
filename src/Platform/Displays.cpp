/*
 * Looks a display up by its identifier in the current list and hands back a copy, or nothing.
 */
#include "Platform/Displays.h"

#include <algorithm>

namespace Platform {

std::optional<Display> Displays::find(std::uint32_t id) const {
    const std::vector<Display>& displays = list();
    const auto found = std::ranges::find(displays, id, &Display::id);
    return found == displays.end() ? std::nullopt : std::optional(*found);
}

} // namespace Platform
