#pragma once

#include "Base/Future.h"
#include "Platform/Linux/Network/AvahiActivity.h"

#include <avahi-client/lookup.h>

#include <set>

namespace Platform {

/// Follows the services of one type and their TXT records. Avahi reports a service once for each interface and IP
/// version on which it is seen; this lists it once.
class AvahiBrowser final : public AvahiActivity {
public:
    AvahiBrowser(std::string type, ServiceDiscovery::ResultsHandler onResults, ServiceDiscovery::StatusHandler onStatus)
        : AvahiActivity(std::move(onStatus)), type_(std::move(type)), onResults_(std::move(onResults)) {}

    void start(AvahiClient* client) override;
    void stop() override;

    [[nodiscard]] const std::string& type() const { return type_; }
    /// Asks every link on which services of the type were heard after a service that is not listed, at once, and
    /// follows it wherever it answers, as though it had been announced again: the daemon asks after a record that it
    /// has long followed ever more seldom, and the service announces itself seldom. The follow ends when its lookup
    /// does, so that it costs nothing once the service is gone for good.
    void askAfterLost(const ServiceEndpoint& endpoint);

private:
    struct Place {
        ServiceEndpoint endpoint;
        AvahiIfIndex interface;
        AvahiProtocol protocol;

        auto operator<=>(const Place&) const = default;
    };

    struct Sighting {
        AvahiBrowser* browser;
        Place place;
        /// Kept running, so that it reports changes of the record.
        Base::CHandle<AvahiServiceResolver, avahi_service_resolver_free> resolver = {};
        std::optional<TXTRecord> txt = {};
        /// Where sightings disagree, the one heard from last is right.
        std::uint64_t heardAt = 0;
    };
    /// An interface and IP version.
    using Link = std::pair<AvahiIfIndex, AvahiProtocol>;

    void watch(const Place& place);
    void resolve(const Place& place, Sighting& sighting);
    void follow(Sighting& sighting, std::optional<TXTRecord> txt);
    void ask(const ServiceEndpoint& endpoint, const Link& link);
    void publishResults();

    const std::string type_;
    const ServiceDiscovery::ResultsHandler onResults_;
    Base::CHandle<AvahiServiceBrowser, avahi_service_browser_free> browser_;
    std::map<Place, Sighting> sightings_;
    /// Where services of the type were heard: a handful. Kept while the daemon is away, whose cache is empty when it is
    /// back.
    std::set<Link> links_;
    std::uint64_t answerCount_ = 0;
    std::vector<DiscoveredService> results_;
    bool hasFailedToAsk_ = false;
};

/// Looks up one service's IPv4 address and port, and settles `answer` with their text, or with nothing.
class AvahiResolver final : public AvahiActivity {
public:
    using Answer = Base::Future<std::optional<std::string>>;

    AvahiResolver(ServiceEndpoint endpoint, Answer answer);

    void start(AvahiClient* client) override;
    void stop() override { resolver_.reset(); }

private:
    const ServiceEndpoint endpoint_;
    const Answer answer_;
    Base::CHandle<AvahiServiceResolver, avahi_service_resolver_free> resolver_;
};

} // namespace Platform
