/*
 * Plays a local network by keeping a weak list of clients and posting each report to the executor.
 * `advertise` and `browse` both go through `add`, which lists the client and queues its first
 * status. The registration or hold that they return keeps the client alive, and reports reach only
 * live clients. The setters replace the shared state first and then queue a report for each listed
 * client.
 */
#include "support/FakeServiceDiscovery.h"

#include "Base/Future.h"

#include <algorithm>

namespace Testing {

/// A browser when it has a results handler, else a registration.
struct FakeServiceDiscovery::Client {
    Service service;
    StatusHandler onStatus;
    ResultsHandler onResults;
};

class FakeServiceDiscovery::FakeRegistration final : public Registration {
public:
    explicit FakeRegistration(std::shared_ptr<Client> client) : client_(std::move(client)) {}
    // Writes to the client that `advertised` reads, so the new record shows there at once, without
    // a post.
    void update(Platform::TXTRecord txt) override { client_->service.txt = std::move(txt); }

private:
    std::shared_ptr<Client> client_;
};

auto FakeServiceDiscovery::advertise(Service service, StatusHandler onStatus) -> std::unique_ptr<Registration> {
    return std::make_unique<FakeRegistration>(add({std::move(service), std::move(onStatus), {}}));
}

Base::Hold FakeServiceDiscovery::browse(std::string type, ResultsHandler onResults, StatusHandler onStatus) {
    const auto client = add({{.type = std::move(type)}, std::move(onStatus), std::move(onResults)});
    // `add` has already queued the status, so results are posted after it. While no services are
    // set, a new browser gets no results at all, whereas `setServices` reports even an empty list.
    if (!services_.empty()) {
        reportServices(client);
    }
    // The function does nothing; its capture is what keeps the client alive.
    return Base::Hold([client] {});
}

Base::Task<std::optional<std::string>> FakeServiceDiscovery::resolve(Platform::ServiceEndpoint endpoint) {
    const Base::Future<std::optional<std::string>> answer;
    // An entry that holds nothing also resolves, to nothing; only a name without an entry leaves
    // the future open.
    if (const auto found = addresses.find(endpoint.name); found != addresses.end()) {
        answer.resolve(found->second);
    }
    return answer.take();
}

void FakeServiceDiscovery::askAfterLost(Platform::ServiceEndpoint endpoint) {
    askedAfterLost.push_back(endpoint);
    if (onAskedAfterLost) {
        onAskedAfterLost(endpoint);
    }
}

void FakeServiceDiscovery::setServices(std::vector<Platform::DiscoveredService> services) {
    services_ = std::move(services);
    for (const auto& client : clients_) {
        reportServices(client);
    }
}

void FakeServiceDiscovery::setFailure(std::optional<Platform::DiscoveryFailure> failure) {
    failure_ = std::move(failure);
    for (const auto& client : clients_) {
        reportStatus(client);
    }
}

auto FakeServiceDiscovery::advertised() const -> std::vector<Service> {
    std::vector<Service> services;
    for (const auto& entry : clients_) {
        // Entries of dropped clients stay in the list and fail to lock here.
        if (const auto client = entry.lock(); client && !client->onResults) {
            services.push_back(client->service);
        }
    }
    return services;
}

std::size_t FakeServiceDiscovery::browserCount() const {
    return std::count_if(clients_.begin(), clients_.end(), [](const auto& entry) {
        const auto client = entry.lock();
        return client && client->onResults;
    });
}

auto FakeServiceDiscovery::add(Client client) -> std::shared_ptr<Client> {
    auto added = std::make_shared<Client>(std::move(client));
    clients_.push_back(added);
    reportStatus(added);
    return added;
}

// The waiting call holds the client weakly, so one that is dropped in the meantime hears nothing.
// The lock then keeps it alive until its handler returns.
void FakeServiceDiscovery::notify(const std::weak_ptr<Client>& client, std::function<void(const Client&)> call) {
    executor_.post([client, call = std::move(call)] {
        if (const auto live = client.lock()) {
            call(*live);
        }
    });
}

void FakeServiceDiscovery::reportStatus(const std::weak_ptr<Client>& client) {
    // Copies the failure now, so two quick changes are reported as two values, not as the last one
    // twice.
    notify(client, [failure = failure_](const Client& live) { live.onStatus(failure); });
}

void FakeServiceDiscovery::reportServices(const std::weak_ptr<Client>& client) {
    notify(client, [services = services_](const Client& live) mutable {
        if (live.onResults) {
            // Filters the copy that this call owns. If the services have types A, B and A, a
            // browser for A gets two, one for B gets one, and one for C gets an empty list.
            std::erase_if(services, [&](const auto& found) { return found.endpoint.type != live.service.type; });
            live.onResults(services);
        }
    });
}

} // namespace Testing
