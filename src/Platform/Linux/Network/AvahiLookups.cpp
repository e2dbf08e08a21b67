#include "Platform/Linux/Network/AvahiLookups.h"

#include "Base/Bytes.h"
#include "Base/Log.h"
#include "Platform/Linux/Network/AvahiConnection.h"
#include "Platform/Linux/Network/MulticastQuestion.h"

#include <fmt/core.h>

#include <algorithm>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "discovery"};

TXTRecord txtRecord(const AvahiStringList* list) {
    TXTRecord txt;
    // The list runs in the record's order, and of a key given twice the first entry is the one that counts.
    for (; list; list = list->next) {
        const std::string_view entry = Base::asText({list->text, list->size});
        const std::string_view key = entry.substr(0, entry.find('='));
        if (!key.empty()) {
            txt.try_emplace(std::string(key), entry.substr(std::min(key.size() + 1, entry.size())));
        }
    }
    return txt;
}

} // namespace

void AvahiBrowser::start(AvahiClient* client) {
    const auto onEvent = [](AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                            AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                            AvahiLookupResultFlags, void* context) {
        auto& self = *static_cast<AvahiBrowser*>(context);
        if (event == AVAHI_BROWSER_NEW) {
            self.links_.emplace(interface, protocol);
            self.watch({{name, type, domain}, interface, protocol});
        } else if (event == AVAHI_BROWSER_REMOVE) {
            self.sightings_.erase({{name, type, domain}, interface, protocol});
            self.publishResults();
        } else if (event == AVAHI_BROWSER_FAILURE) {
            self.reportError(avahi_client_errno(avahi_service_browser_get_client(browser)));
        }
    };
    browser_.reset(avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type_.c_str(), nullptr,
                                             AvahiLookupFlags{}, onEvent, this));
    if (browser_) {
        report(std::nullopt);
    } else {
        reportError(avahi_client_errno(client));
    }
}

void AvahiBrowser::stop() {
    browser_.reset();
    sightings_.clear();
    publishResults();
}

void AvahiBrowser::watch(const Place& place) {
    resolve(place, sightings_.try_emplace(place, Sighting{this, place}).first->second);
}

void AvahiBrowser::askAfterLost(const ServiceEndpoint& endpoint) {
    if (!browser_ || std::ranges::find(results_, endpoint, &DiscoveredService::endpoint) != results_.end()) {
        return;
    }
    // The question first, which is what the dial waits for: the daemon keeps the answer, and the lookup finds it
    // there even when it starts after the answer came.
    for (const Link& link : links_) {
        ask(endpoint, link);
    }
    // Anywhere: the lookup answers from wherever it is heard. One that an earlier question began is begun again, as the
    // daemon gives a lookup up a few seconds after it began, which may be before the answer to this question comes.
    const Place anywhere{endpoint, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC};
    if (const auto running = sightings_.find(anywhere); running != sightings_.end()) {
        resolve(anywhere, running->second);
    } else {
        watch(anywhere);
    }
}

void AvahiBrowser::resolve(const Place& place, Sighting& sighting) {
    const auto onEvent = [](AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                            const char*, const char*, const char*, const AvahiAddress*, std::uint16_t,
                            AvahiStringList* txt, AvahiLookupResultFlags, void* context) {
        auto& sighting = *static_cast<Sighting*>(context);
        sighting.browser->follow(sighting,
                                 event == AVAHI_RESOLVER_FOUND ? std::optional(txtRecord(txt)) : std::nullopt);
    };
    const ServiceEndpoint& endpoint = place.endpoint;
    sighting.resolver.reset(
        avahi_service_resolver_new(avahi_service_browser_get_client(browser_.get()), place.interface, place.protocol,
                                   endpoint.name.c_str(), endpoint.type.c_str(), endpoint.domain.c_str(),
                                   AVAHI_PROTO_UNSPEC, AVAHI_LOOKUP_NO_ADDRESS, onEvent, &sighting));
}

void AvahiBrowser::follow(Sighting& sighting, std::optional<TXTRecord> txt) {
    if (!txt && sighting.place.interface == AVAHI_IF_UNSPEC) {
        // The lookup after a lost service has ended without it, or the record that it found has lapsed.
        sightings_.erase(sighting.place);
    } else {
        sighting.txt = std::move(txt);
        sighting.heardAt = ++answerCount_;
    }
    publishResults();
}

void AvahiBrowser::ask(const ServiceEndpoint& endpoint, const Link& link) {
    const auto question = serviceQuestion(endpoint);
    const auto version = link.second == AVAHI_PROTO_INET6 ? IPVersion::v6 : IPVersion::v4;
    const auto failure = question ? askOnLink(*question, static_cast<unsigned>(link.first), version)
                                  : std::optional<std::string>("the name does not fit in DNS labels");
    // The daemon's own questions go on all the same.
    if (failure && !std::exchange(hasFailedToAsk_, true)) {
        logger.debug("Cannot ask the network after a service: {}", *failure);
    }
}

void AvahiBrowser::publishResults() {
    std::map<ServiceEndpoint, const Sighting*> freshest;
    for (const auto& [place, sighting] : sightings_) {
        if (sighting.txt) {
            const Sighting*& best = freshest[place.endpoint];
            best = best && best->heardAt > sighting.heardAt ? best : &sighting;
        }
    }
    std::vector<DiscoveredService> results;
    for (const auto& [endpoint, sighting] : freshest) {
        results.push_back({endpoint, *sighting->txt});
    }
    if (results != results_) {
        results_ = std::move(results);
        onResults_(results_);
    }
}

AvahiResolver::AvahiResolver(ServiceEndpoint endpoint, Answer answer)
    : AvahiActivity([answer](const std::optional<DiscoveryFailure>&) { answer.resolve(std::nullopt); }),
      endpoint_(std::move(endpoint)),
      answer_(std::move(answer)) {}

void AvahiResolver::start(AvahiClient* client) {
    const auto onEvent = [](AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*,
                            const char*, const char*, const char*, const AvahiAddress* address, std::uint16_t port,
                            AvahiStringList*, AvahiLookupResultFlags, void* context) {
        const Answer& answer = static_cast<AvahiResolver*>(context)->answer_;
        if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET) {
            char ip[AVAHI_ADDRESS_STR_MAX];
            answer.resolve(fmt::format("{}:{}", avahi_address_snprint(ip, sizeof ip, address), port));
        } else {
            answer.resolve(std::nullopt);
        }
    };
    // Also asked over IPv4, because hosts do not give their IPv4 address away over IPv6.
    resolver_.reset(avahi_service_resolver_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, endpoint_.name.c_str(),
                                               endpoint_.type.c_str(), endpoint_.domain.c_str(), AVAHI_PROTO_INET,
                                               AVAHI_LOOKUP_NO_TXT, onEvent, this));
    if (!resolver_) {
        reportError(avahi_client_errno(client));
    }
}

} // namespace Platform
