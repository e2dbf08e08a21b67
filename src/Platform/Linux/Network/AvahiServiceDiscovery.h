#pragma once

#include "Platform/ServiceDiscovery.h"

namespace Platform {

class AvahiBrowser;
class AvahiConnection;

/// Service discovery through the system's Avahi daemon. While there is none, everything reports `unavailable`, and
/// starts to work when it appears. The application owns one, on the main thread.
class AvahiServiceDiscovery final : public ServiceDiscovery {
public:
    /// Handlers run on `main`.
    explicit AvahiServiceDiscovery(Base::Executor& main);
    ~AvahiServiceDiscovery() override;

    [[nodiscard]] std::unique_ptr<Registration> advertise(Service service, StatusHandler onStatus) override;
    Base::Hold browse(std::string type, ResultsHandler onResults, StatusHandler onStatus) override;
    void askAfterLost(ServiceEndpoint endpoint) override;
    Base::Task<std::optional<std::string>> resolve(ServiceEndpoint endpoint) override;

private:
    Base::Executor& main_;
    std::shared_ptr<AvahiConnection> connection_;
    std::vector<std::weak_ptr<AvahiBrowser>> browsers_;
};

} // namespace Platform
