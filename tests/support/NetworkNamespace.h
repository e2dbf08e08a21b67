#pragma once

#include "Base/FileDescriptor.h"
#include "Base/Function.h"

#include <string>
#include <vector>

namespace Testing {

/// The network of one pretend computer, with nothing but a loopback interface at first. It has no name in the system
/// and vanishes with its last user. Making one needs root, or the tests run under `unshare -Urn`; else it throws.
///
///     NetworkNamespace host, viewer;
///     connect(host, {"eth0", {"10.0.0.1/24"}}, viewer, {"eth0", {"10.0.0.2/24"}});
///     const auto endpoint = host.inside([] { return Quon::Endpoint::bind({}); });
class NetworkNamespace {
public:
    NetworkNamespace();

    /// Moves the calling thread here until the hold is released, on the same thread. Sockets, threads and processes
    /// made meanwhile stay here for good.
    Base::Hold enter() const;

    decltype(auto) inside(auto&& work) const {
        const Base::Hold visit = enter();
        return work();
    }

    /// Runs a command here, given as words between spaces, and returns its output. Throws when it fails.
    std::string run(const std::string& words) const;
    /// Runs an nftables script here.
    void addRules(const std::string& script) const;

    /// `address` has a prefix length: "10.0.0.1/24" or "fd00::1/64". It can be used at once.
    void addAddress(const std::string& interface, const std::string& address) const;
    void removeAddress(const std::string& interface, const std::string& address) const;
    void setGateway(const std::string& ip) const;

    /// Limits what the interface sends, with a queue of 50 ms.
    void limitRate(const std::string& interface, int kilobitsPerSecond) const;
    /// Loses this share of the packets that arrive on the interface, while the hold lasts.
    Base::Hold losePackets(const std::string& interface, int percent) const;
    /// Silently loses everything in both directions, while the hold lasts.
    Base::Hold cut(const std::string& interface) const;
    /// Loses the packets to, from and through this computer that an nftables expression matches, such as
    /// "ip daddr 10.0.0.2", while the hold lasts.
    Base::Hold drop(const std::string& match) const;

    /// By which other processes can name this namespace, as in `nsenter --net=…`.
    [[nodiscard]] std::string path() const;

private:
    Base::FileDescriptor descriptor_;
};

struct Interface {
    std::string name;
    std::vector<std::string> addresses = {};
};

/// Lays a cable between two computers, and returns when it carries packets.
void connect(const NetworkNamespace& first, const Interface& firstEnd, const NetworkNamespace& second,
             const Interface& secondEnd);

/// Joins any number of computers into one network, multicast included.
class NetworkSwitch {
public:
    NetworkSwitch();

    void plug(const NetworkNamespace& computer, const Interface& interface);

private:
    NetworkNamespace inside_;
    int portCount_ = 0;
};

/// A home router with one computer behind it. Its interfaces are "wan" and "lan", the computer's is "eth0".
class NatRouter {
public:
    enum class Mapping {
        /// An inner port keeps one outer port whoever it talks to, so holes can be punched.
        stable,
        /// Every destination sees another port, which defeats punching.
        random,
    };

    /// `publicIp` is in a /24 network. With `homePrefix` "192.168.1", the router is .1 and the computer .2.
    NatRouter(NetworkSwitch& internet, const std::string& publicIp, const std::string& homePrefix,
              Mapping mapping = Mapping::stable);

    NetworkNamespace router;
    NetworkNamespace computer;
};

} // namespace Testing
