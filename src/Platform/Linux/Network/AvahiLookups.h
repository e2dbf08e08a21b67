#pragma once

#include "Base/Future.h"
#include "Platform/Linux/Network/AvahiActivity.h"

#include <avahi-client/lookup.h>

namespace Platform {

class AvahiConnection;

/// Follows the services of one type and their TXT records. Avahi reports a service once for each interface and IP
/// version on which it is seen; this lists it once.
///
/// Where a service's record lapses while the browse still lists it there, this asks the link after it itself, until
/// it answers: the daemon asks after a record that it has long followed ever more seldom, and may next do so a minute
/// after the service can be heard again.
class AvahiBrowser final : public AvahiActivity {
public:
    /// Runs on `connection`'s thread, and sets its timers there.
    AvahiBrowser(std::string type, AvahiConnection& connection, ServiceDiscovery::ResultsHandler onResults,
                 ServiceDiscovery::StatusHandler onStatus)
        : AvahiActivity(std::move(onStatus)),
          type_(std::move(type)),
          connection_(connection),
          onResults_(std::move(onResults)) {}

    void start(AvahiClient* client) override;
    void stop() override;

    [[nodiscard]] const std::string& type() const { return type_; }
    /// Follows a service that was seen before as though it had been announced again, which it does seldom, and asks
    /// the link after it at once wherever it was seen: once the browse has lost sight of it, it is otherwise long in
    /// finding it again, as Avahi asks after what it has long followed ever more seldom.
    void lookAgain(const ServiceEndpoint& endpoint);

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
        /// Only while the record has lapsed here: the next question after it, and the wait before that one.
        Base::Hold nextQuestion = {};
        Base::Duration questionInterval = {};
    };

    void watch(const Place& place);
    void resolve(const Place& place, Sighting& sighting);
    void follow(Sighting& sighting, std::optional<TXTRecord> txt);
    void askLater(Sighting& sighting, Base::Duration interval);
    void ask(const Place& place);
    void publishResults();

    const std::string type_;
    AvahiConnection& connection_;
    const ServiceDiscovery::ResultsHandler onResults_;
    Base::CHandle<AvahiServiceBrowser, avahi_service_browser_free> browser_;
    std::map<Place, Sighting> sightings_;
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
