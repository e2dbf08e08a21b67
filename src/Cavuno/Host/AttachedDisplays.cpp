/*
 * Turns the platform's displays into the records and IDs that the host works with, and tells a
 * display that is gone from one that is merely unlisted.
 */
#include "Cavuno/Host/AttachedDisplays.h"

#include "Base/Numbers.h"

namespace Cavuno {

// Bounds are multiplied by the scale to give pixels: a width of 1920 at scale 1.5 is sent as 2880.
WimbraKit::DisplayInfo displayInfo(const Platform::Display& display) {
    return {
        .id = display.id,
        .name = display.name,
        .pixelWidth = Base::truncated<std::uint32_t>(display.bounds.width * display.scale),
        .pixelHeight = Base::truncated<std::uint32_t>(display.bounds.height * display.scale),
        .scale = static_cast<float>(display.scale),
        .isMain = display.isMain,
    };
}

std::vector<WimbraKit::DisplayInfo> screenList(const Platform::Displays& displays) {
    std::vector<WimbraKit::DisplayInfo> list;
    for (const Platform::Display& display : displays.list()) {
        list.push_back(displayInfo(display));
    }
    return list;
}

// Being a set, the result compares equal when only the order of the displays has changed.
std::set<std::uint32_t> screenDisplayIDs(const Platform::Displays& displays) {
    std::set<std::uint32_t> ids;
    for (const Platform::Display& display : displays.list()) {
        ids.insert(display.id);
    }
    return ids;
}

bool isDisplayGone(const Platform::Displays& displays, std::uint32_t id, const std::set<std::uint32_t>& displayIDs) {
    // With IDs 1 and 2 listed, display 3 is gone only if it is also offline.
    return !displayIDs.contains(id) && !displays.isOnline(id);
}

} // namespace Cavuno
