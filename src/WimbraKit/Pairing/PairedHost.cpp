/*
 * Picks a host's main display and merges a new pairing into the stored list. The merge checks the
 * host's pin first, then replaces the old record and sorts.
 */
#include "WimbraKit/Pairing/PairedHost.h"

#include "Base/NaturalOrder.h"

#include <algorithm>

namespace WimbraKit {

CachedDisplay CachedDisplay::from(const DisplayInfo& display) {
    return {display.id, display.name, display.pixelWidth, display.pixelHeight, display.isMain};
}

std::optional<CachedDisplay> PairedHost::mainDisplay() const {
    if (!displays || displays->empty()) {
        return std::nullopt;
    }
    // A display whose flag is unset does not match, just like one marked false.
    const auto marked = std::ranges::find(*displays, std::optional(true), &CachedDisplay::isMain);
    return marked != displays->end() ? *marked : displays->front();
}

void upsertPairedHost(std::vector<PairedHost>& hosts, const PairedHost& paired) {
    // Must come first, as a throw here leaves the list untouched.
    paired.pin().verifyStored(hosts);

    const auto known = std::ranges::find(hosts, paired.id, &PairedHost::id);
    // Copied before the erase below invalidates the iterator. A known host thus keeps its alias,
    // remote access and displays.
    PairedHost merged = known != hosts.end() ? *known : paired;
    merged.name = paired.name;
    merged.ticket = paired.ticket;

    // Removes every record with this ID, so duplicates shrink to one.
    std::erase_if(hosts, [&](const PairedHost& host) { return host.id == merged.id; });
    hosts.push_back(std::move(merged));
    Base::sortByName(hosts);
}

} // namespace WimbraKit
