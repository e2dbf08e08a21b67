#pragma once

#include "Base/Future.h"
#include "Base/Observed.h"
#include "Cavuno/Viewer/LostHostQuestions.h"
#include "Platform/ServiceDiscovery.h"
#include "WimbraKit/Pairing/HostPin.h"

#include <list>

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

class PairedHostList;

/// Looks for hosts on the local network. The viewer's model owns it; main thread only, and every getter is observed.
///
/// A paired host that the browse lists no more is a lost host: it may merely have been out of earshot for longer than
/// the network keeps its records, and be there still. The browse remembers the names under which it was seen and asks
/// the link after it from time to time (`LostHostQuestions`), until the browse lists it again or it is no longer
/// paired.
class HostBrowser {
public:
    /// `draw` spreads the questions after lost hosts; random without one.
    HostBrowser(Platform::ServiceDiscovery& discovery, Base::Executor& executor, const PairedHostList& paired,
                LostHostQuestions::Draw draw = {});

    /// Starts the search, or starts it afresh if it has failed.
    void start();

    /// Sorted by name.
    [[nodiscard]] const std::vector<DiscoveredHost>& hosts() const { return *hosts_; }
    [[nodiscard]] std::optional<DiscoveredHost> find(const WimbraKit::HostPin& pin) const;
    /// A lost host, as it was seen under the first of its names that the browse lost.
    [[nodiscard]] std::optional<DiscoveredHost> lost(const WimbraKit::HostPin& pin) const;
    /// Asks the link after a lost host at once, and gives it as soon as the browse lists it again with its pin; nothing
    /// if that takes longer than `limit`. What answers under its name alone proves nothing: another computer may have
    /// it now.
    Base::Task<std::optional<DiscoveredHost>> askAfterLost(WimbraKit::HostPin pin, Base::Duration limit);

    [[nodiscard]] bool isSearching() const { return *isSearching_; }
    [[nodiscard]] std::optional<std::string> error() const;
    [[nodiscard]] std::optional<std::int32_t> dnsError() const;

private:
    using Answer = Base::Future<std::optional<DiscoveredHost>>;

    /// Names of a lost host that are asked after, each of which costs a question at every turn.
    static constexpr std::ptrdiff_t lostNamesPerHost = 4;

    void list(const std::vector<Platform::DiscoveredService>& services);
    [[nodiscard]] bool isPaired(const WimbraKit::HostPin& pin) const;
    void askAfter(const WimbraKit::HostPin& pin);

    Platform::ServiceDiscovery& discovery_;
    Base::Executor& executor_;
    const PairedHostList& paired_;
    Base::Observed<std::vector<DiscoveredHost>> hosts_;
    /// The names that carried a paired host's pin and that the browse lists no more: the first few for each paired
    /// host.
    std::vector<DiscoveredHost> lost_;
    LostHostQuestions questions_;
    using Awaited = std::list<std::pair<WimbraKit::HostPin, Answer>>;
    /// The dials that wait for a lost host to be listed again. Shared with them, for a dial may end only after the
    /// browse, as when the viewer quits.
    std::shared_ptr<Awaited> awaited_ = std::make_shared<Awaited>();
    Base::Observed<bool> isSearching_;
    Base::Observed<std::optional<Platform::DiscoveryFailure>> failure_;
    Base::Hold search_;
};

} // namespace Cavuno
