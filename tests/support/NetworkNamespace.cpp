/*
 * Builds small test networks out of Linux network namespaces, using the ip, tc and nft commands. A
 * namespace is held by a descriptor, and work is done in it by moving the calling thread there and
 * back again through a hold. Cables are veth pairs between two namespaces, a switch is a namespace
 * with a bridge, and a router is one that forwards and masquerades. Impairments are nftables
 * tables that exist as long as their hold.
 */
#include "support/NetworkNamespace.h"

#include "Base/Files.h"
#include "Base/Text.h"
#include "support/Await.h"
#include "support/Process.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <sched.h>

#include <atomic>

namespace Testing {
namespace {

Base::FileDescriptor currentNamespace() {
    // Namespaces belong to threads, and /proc/self would show that of the main thread. The open
    // descriptor also keeps the namespace alive.
    Base::FileDescriptor descriptor(open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC));
    if (!descriptor) {
        Base::throwSystemError("open this thread's network namespace");
    }
    return descriptor;
}

void moveTo(const Base::FileDescriptor& space) {
    if (setns(space.get(), CLONE_NEWNET) != 0) {
        Base::throwSystemError("enter a network namespace");
    }
}

Base::Hold returnHereLater() {
    // The present namespace is captured now, so this must be called before moving away.
    return Base::Hold([home = currentNamespace()] { moveTo(home); });
}

/// Sets a value below /proc/sys/net in the calling thread's namespace.
void setKernelValue(const std::string& name, std::string_view value) {
    const Base::FileDescriptor file(open(("/proc/sys/net/" + name).c_str(), O_WRONLY | O_CLOEXEC));
    if (!file) {
        Base::throwSystemError("open " + name);
    }
    Base::writeAll(file.get(), Base::asBytes(value));
}

/// Puts `chains` into a table of their own while the hold lasts.
Base::Hold holdRules(const NetworkNamespace& space, const std::string& chains) {
    // The count is shared by the whole process, so overlapping holds get separate tables,
    // impairment1, impairment2 and so on, and each removes only its own.
    static std::atomic<int> tableCount = 0;
    const std::string table = fmt::format("table inet impairment{}", ++tableCount);
    space.addRules(fmt::format("{} {{\n{}}}\n", table, chains));
    // The namespace is captured by reference and must outlive the hold.
    return Base::Hold([&space, table] { space.addRules("delete " + table + "\n"); });
}

std::string droppingChain(std::string_view hook, const std::string& match) {
    // Priority -300 comes before address translation, so on a router the match sees a leaving
    // packet's inner source address, not yet the masqueraded one.
    return fmt::format("chain {0} {{ type filter hook {0} priority -300; {1} drop; }}\n", hook, match);
}

void bringUp(const NetworkNamespace& space, const Interface& interface) {
    for (const std::string& address : interface.addresses) {
        space.addAddress(interface.name, address);
    }
    space.run("ip link set up dev " + interface.name);
}

void waitForCarrier(const NetworkNamespace& space, const Interface& interface) {
    if (!eventually(
            [&] { return space.run("ip link show dev " + interface.name).find("state UP") != std::string::npos; })) {
        throw std::runtime_error(interface.name + " did not come up");
    }
}

} // namespace

NetworkNamespace::NetworkNamespace() {
    Base::FileDescriptor home = currentNamespace();
    if (unshare(CLONE_NEWNET) != 0) {
        Base::throwSystemError("make a network namespace (run the tests as root, or under `unshare -Urn`)");
    }
    // From here on the thread is in the new namespace, and the hold brings it back even if a step
    // below throws. It refers to `home`, which is declared earlier and so destroyed later.
    const Base::Hold goHome([&home] { moveTo(home); });
    descriptor_ = currentNamespace();
    // Duplicate address detection would keep each new IPv6 address unusable for a second or two.
    setKernelValue("ipv6/conf/default/accept_dad", "0");
    // The kernel goes by the larger of this value and the interface's own, so both must be zero.
    // Interfaces created later take theirs from the default.
    setKernelValue("ipv6/conf/all/accept_dad", "0");
    run("ip link set up dev lo");
}

Base::Hold NetworkNamespace::enter() const {
    Base::Hold visit = returnHereLater();
    moveTo(descriptor_);
    return visit;
}

std::string NetworkNamespace::run(const std::string& words) const {
    // Words are split without regard to quotes, so an argument cannot contain a space.
    const std::vector<std::string_view> arguments = Base::words(words);
    return inside([&] { return Testing::run({.arguments = {arguments.begin(), arguments.end()}}); });
}

void NetworkNamespace::addRules(const std::string& script) const {
    // The script is a single argument with spaces in it, which is why it does not go through
    // run().
    inside([&] { Testing::run({.arguments = {"nft", script}}); });
}

void NetworkNamespace::addAddress(const std::string& interface, const std::string& address) const {
    run(fmt::format("ip address add {} dev {}", address, interface));
}

void NetworkNamespace::removeAddress(const std::string& interface, const std::string& address) const {
    run(fmt::format("ip address delete {} dev {}", address, interface));
}

void NetworkNamespace::setGateway(const std::string& ip) const {
    run("ip route replace default via " + ip);
}

void NetworkNamespace::limitRate(const std::string& interface, int kilobitsPerSecond) const {
    // Because of `replace`, the rate can be set again without removing the earlier limit.
    run(fmt::format("tc qdisc replace dev {} root tbf rate {}kbit burst 32kb latency 50ms", interface,
                    kilobitsPerSecond));
}

Base::Hold NetworkNamespace::losePackets(const std::string& interface, int percent) const {
    // The generator yields 0 to 99, so 30 percent drops the packets that draw 0 to 29.
    return holdRules(
        *this, droppingChain("prerouting", fmt::format("iifname {} numgen random mod 100 < {}", interface, percent)));
}

Base::Hold NetworkNamespace::cut(const std::string& interface) const {
    return holdRules(*this, droppingChain("prerouting", "iifname " + interface) +
                                droppingChain("postrouting", "oifname " + interface));
}

Base::Hold NetworkNamespace::drop(const std::string& match) const {
    // Arriving packets meet the first chain and locally sent ones the second; forwarded packets
    // pass both.
    return holdRules(*this, droppingChain("prerouting", match) + droppingChain("postrouting", match));
}

std::string NetworkNamespace::path() const {
    // The path works only while this process runs and the descriptor is open.
    return fmt::format("/proc/{}/fd/{}", getpid(), descriptor_.get());
}

void connect(const NetworkNamespace& first, const Interface& firstEnd, const NetworkNamespace& second,
             const Interface& secondEnd) {
    // The far end is created directly in the second namespace, so both ends may have the same
    // name, such as "eth0".
    first.run(fmt::format("ip link add name {} type veth peer name {} netns {}", firstEnd.name, secondEnd.name,
                          second.path()));
    bringUp(first, firstEnd);
    bringUp(second, secondEnd);
    // A veth end has a carrier only once its peer is up too, so both are brought up before either
    // is waited for.
    waitForCarrier(first, firstEnd);
    waitForCarrier(second, secondEnd);
}

NetworkSwitch::NetworkSwitch() {
    // With snooping, the bridge could hold multicast back from ports that have not asked for it;
    // without, it floods all ports.
    inside_.run("ip link add name switch up type bridge mcast_snooping 0");
}

void NetworkSwitch::plug(const NetworkNamespace& computer, const Interface& interface) {
    // The bridge's end of the cable needs no address, as it only passes frames on.
    const Interface port{fmt::format("port{}", ++portCount_)};
    connect(inside_, port, computer, interface);
    inside_.run(fmt::format("ip link set dev {} master switch", port.name));
}

NatRouter::NatRouter(NetworkSwitch& internet, const std::string& publicIp, const std::string& homePrefix,
                     Mapping mapping) {
    internet.plug(router, {"wan", {publicIp + "/24"}});
    connect(router, {"lan", {homePrefix + ".1/24"}}, computer, {"eth0", {homePrefix + ".2/24"}});
    // The kernel accepts a gateway only if it can be reached directly, so the computer's /24
    // address has to be there first.
    computer.setGateway(homePrefix + ".1");
    // Forwarding is set per namespace, so it is written from inside the router. Without it,
    // packets between lan and wan would be discarded.
    router.inside([] { setKernelValue("ipv4/ip_forward", "1"); });
    // Unsolicited input is dropped, as home routers do. Were it let in, it would claim the port that a punch needs.
    router.addRules(fmt::format(R"(table ip router {{
        chain translate {{ type nat hook postrouting priority 100; oifname wan masquerade {}; }}
        chain protect {{ type filter hook input priority 0; iifname wan ct state new drop; }}
    }})",
                                mapping == Mapping::random ? "fully-random" : ""));
}

} // namespace Testing
