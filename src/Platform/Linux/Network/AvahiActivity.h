#pragma once

#include "Platform/ServiceDiscovery.h"

struct AvahiClient;

namespace Platform {

/// Something that is kept going in the Avahi daemon, and begun anew whenever the daemon is. It lives on the thread of
/// an `AvahiConnection`, where its handlers run too.
class AvahiActivity {
public:
    explicit AvahiActivity(ServiceDiscovery::StatusHandler onStatus) : onStatus_(std::move(onStatus)) {}
    virtual ~AvahiActivity() = default;

    /// The daemon is ready, and `client` is valid until `stop`.
    virtual void start(AvahiClient* client) = 0;
    /// Frees whatever was made with the client.
    virtual void stop() = 0;

    /// Tells the status handler, unless that is what it heard last.
    void report(const std::optional<DiscoveryFailure>& status);
    void reportError(int avahiError);

private:
    ServiceDiscovery::StatusHandler onStatus_;
    bool hasReported_ = false;
    std::optional<DiscoveryFailure> status_;
};

} // namespace Platform
