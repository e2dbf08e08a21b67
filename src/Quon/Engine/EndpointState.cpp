#include "Quon/Engine/EndpointState.h"

namespace Quon {

Base::Hold EndpointState::watchHomeRelay(Endpoint::HomeRelayCallback callback) {
    const std::lock_guard lock(watchMutex_);
    if (!reportedRelays_.empty()) {
        callback(reportedRelays_);
    }
    watchers_.emplace(++watchCount_, std::move(callback));
    return Base::Hold([self = shared_from_this(), key = watchCount_] {
        const std::lock_guard lockToLeave(self->watchMutex_);
        const auto entry = self->watchers_.extract(key);
    });
}

void EndpointState::setAddress(std::optional<std::string> homeRelay, std::vector<SocketAddress> directAddresses) {
    std::vector<std::string> relays = homeRelay ? std::vector{*homeRelay} : std::vector<std::string>();
    update([&](EndpointData& data) {
        data.homeRelay = std::move(homeRelay);
        data.directAddresses = std::move(directAddresses);
    });

    const std::lock_guard lock(watchMutex_);
    if (relays == reportedRelays_) {
        return;
    }
    reportedRelays_ = std::move(relays);
    for (const auto& [key, callback] : std::map(watchers_)) {
        if (watchers_.contains(key)) {
            callback(reportedRelays_);
        }
    }
}

} // namespace Quon
