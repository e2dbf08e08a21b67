#include "Quon/Io/InterfaceMonitor.h"

#include "Quon/Error.h"
#include "Quon/Io/NativeAddress.h"

#include <ifaddrs.h>
#include <linux/rtnetlink.h>
#include <net/if.h>

#include <system_error>

namespace Quon {
namespace {

std::vector<SocketAddress> readAddresses() {
    ifaddrs* first = nullptr;
    getifaddrs(&first);
    const Base::CHandle<ifaddrs, freeifaddrs> owner(first);

    constexpr unsigned working = IFF_UP | IFF_RUNNING;
    std::vector<SocketAddress> addresses;
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        const auto address = fromNative(entry->ifa_addr);
        if (address && (entry->ifa_flags & working) == working) {
            addresses.push_back(*address);
        }
    }
    return addresses;
}

} // namespace

InterfaceMonitor::InterfaceMonitor(Reactor& reactor, std::function<void()> onChange)
    : onChange_(std::move(onChange)),
      notices_(socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    const sockaddr_nl groups{.nl_family = AF_NETLINK,
                             .nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR};
    if (!notices_ || bind(notices_.get(), reinterpret_cast<const sockaddr*>(&groups), sizeof(groups)) != 0) {
        const std::string reason = std::generic_category().message(errno);
        throw Error(Error::Kind::system, "cannot watch the network interfaces: " + reason);
    }
    watch_ = reactor.watch(notices_.get(), [this] { refresh(); });
    addresses_ = readAddresses();
}

void InterfaceMonitor::refresh() {
    // What the notices say does not matter: the list is read afresh.
    char ignored = 0;
    while (recv(notices_.get(), &ignored, 1, 0) > 0) {
    }
    if (auto addresses = readAddresses(); addresses != addresses_) {
        addresses_ = std::move(addresses);
        onChange_();
    }
}

} // namespace Quon
