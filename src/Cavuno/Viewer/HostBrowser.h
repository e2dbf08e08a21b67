#pragma once

#include "Base/Observed.h"
#include "Platform/ServiceDiscovery.h"
#include "WimbraKit/Pairing/HostPin.h"

namespace Cavuno {

/// A host that advertises itself on the local network. Nothing in it is proven until a connection is.
struct DiscoveredHost {
    std::string name;
    /// Its identity in lists.
    Platform::ServiceEndpoint endpoint;
    WimbraKit::HostPin pin;
    bool acceptsPairRequest = false;

    /// Nothing unless the service names a node and a host UUID.
    [[nodiscard]] static std::optional<DiscoveredHost> from(const Platform::DiscoveredService& service);

    bool operator==(const DiscoveredHost&) const = default;
};

/// Looks for hosts on the local network. The viewer's model owns it; main thread only, and every getter is observed.
class HostBrowser {
public:
    explicit HostBrowser(Platform::ServiceDiscovery& discovery) : discovery_(discovery) {}

    /// Starts the search, or starts it afresh if it has failed.
    void start();

    /// Sorted by name.
    [[nodiscard]] const std::vector<DiscoveredHost>& hosts() const { return *hosts_; }
    [[nodiscard]] std::optional<DiscoveredHost> find(const WimbraKit::HostPin& pin) const;
    /// A host that was listed and is no more, as it was last seen. Its records may merely have lapsed while it was out
    /// of earshot for a while: it may well be there still.
    [[nodiscard]] std::optional<DiscoveredHost> lapsed(const WimbraKit::HostPin& pin) const;
    /// Asks the network again after a host that is no longer listed, which lists it again if it answers.
    void lookAgain(const DiscoveredHost& host) { discovery_.lookAgain(host.endpoint); }

    [[nodiscard]] bool isSearching() const { return *isSearching_; }
    [[nodiscard]] std::optional<std::string> error() const;
    [[nodiscard]] std::optional<std::int32_t> dnsError() const;

private:
    void list(const std::vector<Platform::DiscoveredService>& services);

    Platform::ServiceDiscovery& discovery_;
    Base::Observed<std::vector<DiscoveredHost>> hosts_;
    std::vector<DiscoveredHost> lapsed_;
    Base::Observed<bool> isSearching_;
    Base::Observed<std::optional<Platform::DiscoveryFailure>> failure_;
    Base::Hold search_;
};

} // namespace Cavuno
