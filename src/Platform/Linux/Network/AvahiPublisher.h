#pragma once

#include "Platform/Linux/Network/AvahiActivity.h"

#include <avahi-client/publish.h>

namespace Platform {

/// Keeps one service registered, and takes the next free name, such as "studio #2", when its own is in use.
class AvahiPublisher final : public AvahiActivity {
public:
    AvahiPublisher(ServiceDiscovery::Service service, ServiceDiscovery::StatusHandler onStatus)
        : AvahiActivity(std::move(onStatus)), service_(std::move(service)) {}

    void start(AvahiClient* client) override;
    void stop() override { group_.reset(); }
    void update(TXTRecord txt);

private:
    void follow(AvahiEntryGroupState state);
    void publish();
    [[nodiscard]] int addService();
    void rename();

    ServiceDiscovery::Service service_;
    std::string name_;
    Base::CHandle<AvahiEntryGroup, avahi_entry_group_free> group_;
};

} // namespace Platform
