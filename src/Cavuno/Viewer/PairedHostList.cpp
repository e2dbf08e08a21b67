#include "Cavuno/Viewer/PairedHostList.h"

#include "Base/NaturalOrder.h"
#include "Base/Strings.h"
#include "Cavuno/Viewer/ClientLog.h"

#include <algorithm>

namespace Cavuno {

PairedHostList::PairedHostList(WimbraKit::SecureStorage& storage) : storage_(storage) {
    load();
}

void PairedHostList::load() {
    try {
        if (const auto stored = storage_.read()) {
            hosts = WimbraKit::decodePairedHosts(*stored);
        }
    } catch (const std::exception&) {
        // The error is not logged, since a parser's message quotes what it read.
        browserLog.error("The paired computers could not be read");
        isUnreadable_ = true;
    }
}

std::optional<WimbraKit::PairedHost> PairedHostList::find(const Base::UUID& id) const {
    const auto found = std::ranges::find(*hosts, id, &WimbraKit::PairedHost::id);
    return found != hosts->end() ? std::optional(*found) : std::nullopt;
}

void PairedHostList::startAnew(const std::function<void(Base::ByteView)>& keepAside) {
    if (!isUnreadable_) {
        return;
    }
    const std::optional<Base::Bytes> stored = storage_.read();
    std::vector<WimbraKit::PairedHost> merged;
    try {
        merged = stored ? WimbraKit::decodePairedHosts(*stored) : merged;
    } catch (const std::exception&) {
        keepAside(*stored);
    }
    // Those paired meanwhile were confirmed later than anything stored.
    for (const WimbraKit::PairedHost& host : *hosts) {
        std::erase_if(merged, [&](const WimbraKit::PairedHost& old) { return old.id == host.id; });
        merged.push_back(host);
    }
    Base::sortByName(merged);
    storage_.write(WimbraKit::encodePairedHosts(merged));
    hosts = std::move(merged);
    isUnreadable_ = false;
}

Base::Bytes PairedHostList::toSave() const {
    if (isUnreadable_) {
        throw std::runtime_error(Base::localized("The list in the keyring couldn’t be read, so it was left as it is."));
    }
    return WimbraKit::encodePairedHosts(*hosts);
}

} // namespace Cavuno
