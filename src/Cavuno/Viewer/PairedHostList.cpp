/*
 * Keeps the list of paired computers in memory along with whether the stored one could be read.
 * take fills the list or marks it unreadable, and from then on toSave throws until storedAnew
 * clears the mark. That order protects a stored list that could not be decoded from being replaced
 * by a shorter one.
 */
#include "Cavuno/Viewer/PairedHostList.h"

#include "Base/NaturalOrder.h"
#include "Base/Strings.h"
#include "Cavuno/Viewer/ClientLog.h"
#include "GlissarkNet/SecretKeyStore.h"

#include <algorithm>

namespace Cavuno {

PairedHostList::PairedHostList(WimbraKit::SecureStorage& storage) : storage_(storage) {
    take([&] { return read(storage); });
}

std::vector<WimbraKit::PairedHost> PairedHostList::read(WimbraKit::SecureStorage& storage) {
    const auto stored = storage.read();
    // Nothing stored is an empty list and not a failure, so a first start can save.
    return stored ? WimbraKit::decodePairedHosts(*stored) : std::vector<WimbraKit::PairedHost>{};
}

void PairedHostList::take(const std::function<std::vector<WimbraKit::PairedHost>()>& read) {
    try {
        // When read throws, nothing is assigned and hosts keeps its earlier value.
        hosts = read();
    } catch (const std::exception& failure) {
        // The error is not logged, since a parser's message quotes what it read.
        browserLog.error("The paired computers could not be read");
        isUnreadable_ = true;
        awaitsKeyring_ = GlissarkNet::SecretKeyStore::StoreError::isKeyringMissing(failure);
    }
    // Set after a failure too: it says that the attempt is over, not that it worked.
    isRead_ = true;
}

std::optional<WimbraKit::PairedHost> PairedHostList::find(const Base::UUID& id) const {
    const auto found = std::ranges::find(*hosts, id, &WimbraKit::PairedHost::id);
    return found != hosts->end() ? std::optional(*found) : std::nullopt;
}

std::vector<WimbraKit::PairedHost> PairedHostList::startedAnew(const std::optional<Base::Bytes>& stored,
                                                               const std::vector<WimbraKit::PairedHost>& meanwhile,
                                                               const std::function<void(Base::ByteView)>& keepAside) {
    std::vector<WimbraKit::PairedHost> merged;
    try {
        merged = stored ? WimbraKit::decodePairedHosts(*stored) : merged;
    } catch (const std::exception&) {
        // An exception from here reaches the caller, which then has no merged list to write over
        // the old one.
        keepAside(*stored);
    }
    // Those paired meanwhile were confirmed later than anything stored.
    for (const WimbraKit::PairedHost& host : meanwhile) {
        // With A and B stored and B paired anew meanwhile, the result is the stored A and the new
        // B.
        std::erase_if(merged, [&](const WimbraKit::PairedHost& old) { return old.id == host.id; });
        merged.push_back(host);
    }
    Base::sortByName(merged);
    return merged;
}

void PairedHostList::storedAnew(std::vector<WimbraKit::PairedHost> stored) {
    hosts = std::move(stored);
    isUnreadable_ = false;
    awaitsKeyring_ = false;
}

Base::Bytes PairedHostList::toSave() const {
    if (isUnreadable_) {
        throw std::runtime_error(Base::localized("The list in the keyring couldn’t be read, so it was left as it is."));
    }
    return WimbraKit::encodePairedHosts(*hosts);
}

} // namespace Cavuno
