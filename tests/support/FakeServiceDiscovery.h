#pragma once

#include "Platform/ServiceDiscovery.h"

namespace Testing {

/// A local network on which the test decides what is found. Handlers run later, on the executor.
class FakeServiceDiscovery final : public Platform::ServiceDiscovery {
public:
    explicit FakeServiceDiscovery(Base::Executor& executor) : executor_(executor) {}

    std::unique_ptr<Registration> advertise(Service service, StatusHandler onStatus) override;
    Base::Hold browse(std::string type, ResultsHandler onResults, StatusHandler onStatus) override;
    void askAfterLost(Platform::ServiceEndpoint endpoint) override;
    Base::Task<std::optional<std::string>> resolve(Platform::ServiceEndpoint endpoint) override;

    /// What browsers find, now and later.
    void setServices(std::vector<Platform::DiscoveredService> services);

    /// The status of every registration and browser, now and later; nothing for success, as at first.
    void setFailure(std::optional<Platform::DiscoveryFailure> failure);

    /// The live registrations, with their current TXT records.
    [[nodiscard]] std::vector<Service> advertised() const;
    [[nodiscard]] std::size_t browserCount() const;

    /// What `resolve` answers, by service name. For any other name it never answers.
    std::map<std::string, std::optional<std::string>> addresses;
    /// The services of every `askAfterLost`, in order.
    std::vector<Platform::ServiceEndpoint> askedAfterLost;
    /// Called on each, after it was noted, to answer it as the test wants.
    std::function<void(const Platform::ServiceEndpoint&)> onAskedAfterLost;

private:
    struct Client;
    class FakeRegistration;

    std::shared_ptr<Client> add(Client client);
    void notify(const std::weak_ptr<Client>& client, std::function<void(const Client&)> call);
    void reportStatus(const std::weak_ptr<Client>& client);
    void reportServices(const std::weak_ptr<Client>& client);

    Base::Executor& executor_;
    std::vector<std::weak_ptr<Client>> clients_;
    std::vector<Platform::DiscoveredService> services_;
    std::optional<Platform::DiscoveryFailure> failure_;
};

} // namespace Testing
