#pragma once

#include "Quon/Links/Link.h"
#include "Quon/Relaying/RelayLink.h"

namespace Quon {

/// An endpoint's links to its configured relays. Owned by the `Network`, on the network thread.
///
/// One relay is the home, where the endpoint stays logged in so that it can be dialled. Which one it tries first
/// follows from its key, so nodes spread evenly over the list. Other relays are visited while packets go there.
class RelayPool {
public:
    struct Callbacks {
        std::function<void(const RelayRoute&, Base::ByteView packet)> received;
        std::function<void()> homeChanged;
    };

    RelayPool(Reactor& reactor, const std::vector<RelayUrl>& urls, const SecretKey& key, Callbacks callbacks);

    void send(const RelayRoute& route, Base::ByteView packet);
    [[nodiscard]] bool hasSentAll() const;

    /// Gives up the links whose own address is not among these, and looks for a home at once if there is none.
    void interfacesChanged(const std::vector<SocketAddress>& addresses);

    [[nodiscard]] std::optional<std::size_t> indexOf(const RelayUrl& url) const;
    [[nodiscard]] const RelayUrl& url(std::size_t index) const { return relays_[index].url; }
    [[nodiscard]] std::optional<std::size_t> home() const { return home_; }
    /// Empty without a home.
    [[nodiscard]] std::vector<SocketAddress> homeAddresses() const;

private:
    struct Relay {
        RelayUrl url;
        std::unique_ptr<RelayLink> link = {};
        Time lastUsed = {};
        Time lostAt = {};
        /// Logged only when it differs from the one before.
        std::string lastFailure = {};
    };

    void open(std::size_t index);
    void loggedIn(std::size_t index);
    void lost(std::size_t index, const std::string& reason);
    void setHome(std::optional<std::size_t> index);
    void searchOn();
    void searchAgainLater();
    void closeIdleLinks();

    Reactor& reactor_;
    const SecretKey key_;
    const Callbacks callbacks_;
    std::optional<TlsContext> tls_;
    std::vector<Relay> relays_;
    std::size_t favourite_ = 0;
    std::optional<std::size_t> home_;
    Time homeSince_ = {};
    /// While there is no home: the relay being tried, and how many have been tried in this round.
    std::optional<std::size_t> trying_;
    std::size_t triedCount_ = 0;
    Base::Duration pause_;
    Timer searchTimer_;
    Timer idleTimer_;
};

} // namespace Quon
