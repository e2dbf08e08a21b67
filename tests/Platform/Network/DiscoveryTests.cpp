#include "Platform/Linux/Network/AvahiServiceDiscovery.h"
#include "Platform/Linux/Network/MulticastQuestion.h"
#include "Platform/Linux/Network/SystemNetworkInterfaces.h"
#include "support/Await.h"
#include "support/TestAvahi.h"

#include <gmock/gmock.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>

namespace Platform {
namespace {

using Kind = DiscoveryFailure::Kind;
using Services = std::vector<DiscoveredService>;
using Testing::NetworkNamespace;

const std::string type = "_glissark._udp";

/// Nothing stands for success.
struct StatusLog : std::vector<std::optional<Kind>> {
    ServiceDiscovery::StatusHandler handler() {
        return [this](const auto& failure) { push_back(failure ? std::optional(failure->kind) : std::nullopt); };
    }
    [[nodiscard]] bool endsWith(std::optional<Kind> status) const { return !empty() && back() == status; }
};

struct Computer {
    Computer(Base::EventLoop& main, const NetworkNamespace& network, const std::string& name)
        : avahi(network, name), discovery(network.inside([&] { return AvahiServiceDiscovery(main); })) {
        // One at a time: libdbus sets itself up on first use, in a way that ThreadSanitizer takes for a race.
        StatusLog status;
        const Base::Hold probe = discovery.browse(type, [](const Services&) {}, status.handler());
        EXPECT_TRUE(main.runUntil([&] { return status.endsWith(std::nullopt); }));
    }

    Testing::TestAvahi avahi;
    AvahiServiceDiscovery discovery;
};

/// Two computers, joined twice, so that every service is seen on several interfaces.
struct Wiring {
    Wiring() {
        connect(hostNetwork, {"eth0", {"10.0.0.1/24", "fd00::1/64"}}, viewerNetwork,
                {"eth0", {"10.0.0.2/24", "fd00::2/64"}});
        connect(hostNetwork, {"eth1", {"10.0.1.1/24"}}, viewerNetwork, {"eth1", {"10.0.1.2/24"}});
    }

    NetworkNamespace hostNetwork;
    NetworkNamespace viewerNetwork;
};

struct Discovery : testing::Test, Wiring {
    [[nodiscard]] bool finds(const Services& wanted) {
        return loop.runUntil([&] { return found == wanted; });
    }

    Base::EventLoop loop;
    Computer host{loop, hostNetwork, "studio"};
    Computer viewer{loop, viewerNetwork, "laptop"};
    Services found;
    StatusLog browserStatus;
    StatusLog hostStatus;
    Base::Hold browser =
        viewer.discovery.browse(type, [this](const Services& services) { found = services; }, browserStatus.handler());
};

TEST_F(Discovery, AnotherComputerListsAServiceOnceFollowsItsRecordAndResolvesIt) {
    const ServiceEndpoint studio{"studio", type};
    const TXTRecord pairing{{"node", std::string(64, 'a')}, {"id", "a=b"}, {"pair", "1"}};
    const TXTRecord closed{{"node", std::string(64, 'a')}};
    auto registration = host.discovery.advertise({std::nullopt, type, 51820, pairing}, hostStatus.handler());
    ASSERT_TRUE(finds({{studio, pairing}}));
    EXPECT_THAT(Testing::await(loop, viewer.discovery.resolve(studio)),
                testing::AnyOf("10.0.0.1:51820", "10.0.1.1:51820"));

    registration->update(closed);
    EXPECT_TRUE(finds({{studio, closed}}));
    registration->update(pairing);
    EXPECT_TRUE(finds({{studio, pairing}}));
    EXPECT_THAT(hostStatus, testing::ElementsAre(std::nullopt));

    registration.reset();
    EXPECT_TRUE(finds({}));
}

/// A name in DNS labels, from dotted text.
Base::Bytes labels(std::string_view name) {
    Base::Bytes bytes;
    while (!name.empty()) {
        const std::string_view label = name.substr(0, name.find('.'));
        bytes.push_back(static_cast<std::uint8_t>(label.size()));
        Base::append(bytes, Base::asBytes(label));
        name.remove_prefix(std::min(name.size(), label.size() + 1));
    }
    bytes.push_back(0);
    return bytes;
}

/// Announces a service of `type` on the link from beside the computer's daemon, as a responder of its own would, with
/// the TXT entries in the order given. Without its pointer, it is the answer to a question after the service alone,
/// which no browse of the type hears.
void announce(const NetworkNamespace& network, const std::string& name, const std::vector<std::string>& txt,
              bool withPointer = true) {
    const auto number = [](Base::Bytes& bytes, std::uint32_t value, int size) {
        for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    const std::string instance = name + "." + type + ".local";
    Base::Bytes message{0, 0, 0x84, 0, 0, 0, 0, static_cast<std::uint8_t>(withPointer ? 3 : 2), 0, 0, 0, 0};
    const auto record = [&](std::string_view owner, int recordType, bool flush, const Base::Bytes& data) {
        Base::append(message, labels(owner));
        number(message, recordType, 2);
        number(message, flush ? 0x8001 : 1, 2);
        number(message, 120, 4);
        number(message, data.size(), 2);
        Base::append(message, data);
    };
    if (withPointer) {
        record(type + ".local", 12, false, labels(instance));
    }
    Base::Bytes service;
    number(service, 0, 4);
    number(service, 7, 2);
    Base::append(service, labels("elsewhere.local"));
    record(instance, 33, true, service);
    Base::Bytes entries;
    for (const std::string& entry : txt) {
        entries.push_back(static_cast<std::uint8_t>(entry.size()));
        Base::append(entries, Base::asBytes(entry));
    }
    record(instance, 16, true, entries);

    network.inside([&] {
        const Base::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        const int hops = 255;
        EXPECT_EQ(setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
        EXPECT_EQ(setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_TTL, &hops, sizeof hops), 0);
        const ip_mreqn interface{.imr_ifindex = static_cast<int>(if_nametoindex("eth0"))};
        EXPECT_EQ(setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface), 0);
        const sockaddr_in port{.sin_family = AF_INET, .sin_port = htons(5353), .sin_addr = {htonl(INADDR_ANY)}};
        EXPECT_EQ(bind(socket.get(), reinterpret_cast<const sockaddr*>(&port), sizeof port), 0);
        const sockaddr_in group{.sin_family = AF_INET, .sin_port = htons(5353), .sin_addr = {htonl(0xE00000FB)}};
        EXPECT_EQ(sendto(socket.get(), message.data(), message.size(), 0, reinterpret_cast<const sockaddr*>(&group),
                         sizeof group),
                  static_cast<ssize_t>(message.size()));
    });
}

TEST_F(Discovery, AKeyGivenTwiceInATXTRecordCountsByItsFirstValue) {
    announce(hostNetwork, "twice", {"id=first", "node=n", "id=second"});
    EXPECT_TRUE(finds({{{"twice", type}, {{"id", "first"}, {"node", "n"}}}}))
        << "id=" << (found.empty() ? "nothing" : found[0].txt["id"]);
}

// The daemon gives up a lookup 5 s after it began. A service asked after again while the lookup of an earlier question
// still runs is looked up afresh, or an answer that comes after that lookup has given up is heard by nobody, and the
// service stays unlisted until it is asked after once more.
TEST_F(Discovery, AServiceAskedAfterAgainIsLookedUpForAsLongAfterTheLastQuestion) {
    const ServiceEndpoint ghost{"ghost", type};
    const auto runFor = [&](Base::Duration span) { EXPECT_FALSE(loop.runUntil([] { return false; }, span)); };
    viewer.discovery.askAfterLost(ghost);
    runFor(2500ms);
    viewer.discovery.askAfterLost(ghost);
    runFor(3500ms);
    announce(hostNetwork, ghost.name, {"node=n"}, false);
    EXPECT_TRUE(finds({{ghost, {{"node", "n"}}}}));
}

/// Hears the multicast DNS group on one interface, beside the computer's daemon.
Base::FileDescriptor listenToGroup(const NetworkNamespace& network, const char* interface) {
    return network.inside([&] {
        Base::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        const int off = 0;
        EXPECT_EQ(setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
        EXPECT_EQ(setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_ALL, &off, sizeof off), 0);
        const sockaddr_in port{.sin_family = AF_INET, .sin_port = htons(5353), .sin_addr = {htonl(INADDR_ANY)}};
        EXPECT_EQ(bind(socket.get(), reinterpret_cast<const sockaddr*>(&port), sizeof port), 0);
        const ip_mreqn group{.imr_multiaddr = {htonl(0xE00000FB)},
                             .imr_ifindex = static_cast<int>(if_nametoindex(interface))};
        EXPECT_EQ(setsockopt(socket.get(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group), 0);
        return socket;
    });
}

/// What a message heard on the group is about: the first name it holds, with the type asked for or answered, which
/// the first name of a message has written out in full.
struct Heard {
    bool isResponse;
    in_addr from;
    std::string firstLabel;
    int firstType;
};

/// The next query, or response with answers, heard within `limit`.
std::optional<Heard> nextMessage(const Base::FileDescriptor& socket, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto remaining = [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max(left, 0ms).count());
    };
    pollfd waiting{.fd = socket.get(), .events = POLLIN};
    while (poll(&waiting, 1, remaining()) > 0) {
        std::array<std::uint8_t, 9000> packet{};
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        const auto size = static_cast<std::size_t>(std::max<ssize_t>(
            0, recvfrom(socket.get(), packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize)));
        std::size_t at = 12;
        const bool isResponse = size >= at && (packet[2] & 0x80);
        const int records = isResponse ? packet[6] << 8 | packet[7] : packet[4] << 8 | packet[5];
        if (size < at || records == 0 || packet[at] == 0 || at + packet[at] >= size) {
            continue;
        }
        std::string firstLabel(reinterpret_cast<const char*>(&packet[at + 1]), packet[at]);
        while (at < size && packet[at] != 0) {
            at += packet[at] + 1;
        }
        if (at + 2 < size) {
            return Heard{isResponse, from.sin_addr, std::move(firstLabel), packet[at + 1] << 8 | packet[at + 2]};
        }
    }
    return std::nullopt;
}

/// The type of the first answer of the next response heard within `limit`, whatever it answers.
std::optional<int> nextAnswerType(const Base::FileDescriptor& socket, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (const auto heard = nextMessage(
               socket, std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))) {
        if (heard->isResponse) {
            return heard->firstType;
        }
    }
    return std::nullopt;
}

TEST_F(Discovery, AQuestionAskedOnTheLinkIsAnsweredToAllOfIt) {
    const ServiceEndpoint studio{"studio", type};
    const auto registration = host.discovery.advertise({std::nullopt, type, 51820, {}}, hostStatus.handler());
    ASSERT_TRUE(finds({{studio, {}}}));
    const Base::FileDescriptor listener = listenToGroup(viewerNetwork, "eth1");
    // Until the host has done announcing itself, and the viewer asking after the services of the type.
    while (nextAnswerType(listener, 3s)) {
    }

    // The viewer's daemon asks after the records that it follows, naming them as known answers, and for a while (under
    // a second) the responder then answers them to no question from that address, not even one that it is about to
    // answer: the question asked from beside the daemon bears the same address. The daemon asks ever more seldom, by
    // now every few seconds at the most, so the question goes two seconds after one of its own.
    const in_addr viewerAddress{htonl(0x0A000102)};
    std::optional<Heard> daemonQuestion;
    while ((daemonQuestion = nextMessage(listener, 40s)) &&
           (daemonQuestion->isResponse || daemonQuestion->from.s_addr != viewerAddress.s_addr ||
            daemonQuestion->firstLabel != studio.name)) {
    }
    ASSERT_TRUE(daemonQuestion) << "the viewer's daemon asking after the service";
    EXPECT_EQ(nextAnswerType(listener, 2s), std::nullopt);

    // It answers with both records, in either order.
    constexpr int typeSRV = 33;
    constexpr int typeTXT = 16;
    const unsigned eth1 = viewerNetwork.inside([] { return if_nametoindex("eth1"); });
    EXPECT_EQ(viewerNetwork.inside([&] { return askOnLink(serviceQuestion(studio).value(), eth1, IPVersion::v4); }),
              std::nullopt);
    EXPECT_THAT(nextAnswerType(listener, 2s), testing::Optional(testing::AnyOf(typeSRV, typeTXT)));
}

/// Datagrams waiting at a socket.
int waiting(const Base::FileDescriptor& socket) {
    int count = 0;
    std::array<std::uint8_t, 1500> packet{};
    while (recv(socket.get(), packet.data(), packet.size(), MSG_DONTWAIT) >= 0) {
        ++count;
    }
    return count;
}

// The kernel hands unicast for a port that several sockets share to the one bound last, which while it asks would be
// the question's socket and not the daemon's.
TEST_F(Discovery, TheQuestionsSocketTakesNoneOfWhatIsSentToTheDaemon) {
    const unsigned eth0 = viewerNetwork.inside([] { return if_nametoindex("eth0"); });
    const auto question = viewerNetwork.inside([&] { return QuestionSocket(eth0, IPVersion::v4); });
    ASSERT_EQ(question.failure(), std::nullopt);
    const Base::FileDescriptor sender = hostNetwork.inside([] {
        Base::FileDescriptor socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const ip_mreqn interface{.imr_ifindex = static_cast<int>(if_nametoindex("eth0"))};
        EXPECT_EQ(setsockopt(socket.get(), IPPROTO_IP, IP_MULTICAST_IF, &interface, sizeof interface), 0);
        return socket;
    });
    const auto sendTo = [&](std::uint32_t address, int count) {
        const sockaddr_in to{.sin_family = AF_INET, .sin_port = htons(5353), .sin_addr = {htonl(address)}};
        const auto query = serviceQuestion({"studio", type}).value();
        for (int sent = 0; sent < count; ++sent) {
            EXPECT_GT(
                sendto(sender.get(), query.data(), query.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                0);
        }
        std::this_thread::sleep_for(200ms);
        return waiting(Base::FileDescriptor(dup(question.get())));
    };
    EXPECT_EQ(sendTo(0x0A000102, 200), 0) << "unicast to the viewer's address";
    EXPECT_EQ(sendTo(0xE00000FB, 50), 0) << "multicast to the group";
}

TEST_F(Discovery, AMissingDaemonIsReportedAndBothSidesResumeWhenItIsBack) {
    const auto registration = host.discovery.advertise({"Studio", type, 7, {}}, hostStatus.handler());
    ASSERT_TRUE(finds({{{"Studio", type}, {}}}));

    viewer.avahi.stop();
    host.avahi.stop();
    EXPECT_TRUE(loop.runUntil(
        [&] { return hostStatus.endsWith(Kind::unavailable) && browserStatus.endsWith(Kind::unavailable); }));
    EXPECT_EQ(found, Services{});
    EXPECT_EQ(Testing::await(loop, viewer.discovery.resolve({"Studio", type})), std::nullopt);

    registration->update({{"changed", "meanwhile"}});
    host.avahi.start();
    viewer.avahi.start();
    EXPECT_TRUE(finds({{{"Studio", type}, {{"changed", "meanwhile"}}}}));
    EXPECT_TRUE(
        loop.runUntil([&] { return hostStatus.endsWith(std::nullopt) && browserStatus.endsWith(std::nullopt); }));
}

TEST_F(Discovery, ANameInUseIsReportedAndThenAvoided) {
    const auto first = host.discovery.advertise({"Desk", type, 1, {}}, hostStatus.handler());
    ASSERT_TRUE(loop.runUntil([&] { return hostStatus.endsWith(std::nullopt); }));

    StatusLog status;
    const auto second = viewer.discovery.advertise({"Desk", type, 2, {}}, status.handler());
    EXPECT_TRUE(finds({{{"Desk", type}, {}}, {{"Desk #2", type}, {}}}));
    EXPECT_TRUE(loop.runUntil([&] { return status.endsWith(std::nullopt) && hostStatus.endsWith(std::nullopt); }));
    // The daemons settle between them which of the two gives way.
    status.insert(status.end(), hostStatus.begin(), hostStatus.end());
    EXPECT_THAT(status, testing::Contains(Kind::nameConflict));
}

TEST_F(Discovery, AComputerWithoutASystemBusSaysSo) {
    auto lonely = NetworkNamespace().inside([&] { return AvahiServiceDiscovery(loop); });
    const auto registration = lonely.advertise({std::nullopt, type, 1, {}}, hostStatus.handler());
    EXPECT_TRUE(loop.runUntil([&] { return hostStatus.endsWith(Kind::unavailable); }));
}

TEST(SystemNetworkInterfaces, ListsAddressesWithTheirMasksAndFlags) {
    const Wiring wiring;
    auto list = wiring.hostNetwork.inside([] { return SystemNetworkInterfaces().addresses(); });
    for (InterfaceAddress& entry : list) {
        entry.flags &= 0x1B;
    }
    using Entry = InterfaceAddress;
    EXPECT_THAT(list,
                testing::IsSupersetOf({
                    Entry{"lo", Entry::up | Entry::loopback, {127, 0, 0, 1}, {255, 0, 0, 0}},
                    Entry{"eth1", Entry::up | Entry::broadcast, {10, 0, 1, 1}, {255, 255, 255, 0}},
                    Entry{"eth0", Entry::up | Entry::broadcast, *Base::fromHex("fd000000000000000000000000000001"),
                          *Base::fromHex("ffffffffffffffff0000000000000000")},
                }));
}

} // namespace
} // namespace Platform
