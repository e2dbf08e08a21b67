#include "Platform/Linux/Network/MulticastQuestion.h"

#include "Base/FileDescriptor.h"

#include <avahi-common/domain.h>
#include <fmt/core.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace Platform {
namespace {

constexpr std::uint16_t mdnsPort = 5353;
constexpr std::size_t longestLabel = 63;
constexpr std::size_t longestName = 255;
constexpr std::uint16_t typeSRV = 33;
constexpr std::uint16_t typeTXT = 16;
constexpr std::uint16_t classIN = 1;
// As multicast DNS wants it: a responder drops what a router may have forwarded.
constexpr int linkLocalHops = 255;

void appendNumber(Base::Bytes& bytes, std::uint16_t number) {
    bytes.push_back(static_cast<std::uint8_t>(number >> 8));
    bytes.push_back(static_cast<std::uint8_t>(number & 0xFF));
}

bool appendLabel(Base::Bytes& name, std::string_view label) {
    if (label.empty() || label.size() > longestLabel) {
        return false;
    }
    name.push_back(static_cast<std::uint8_t>(label.size()));
    Base::append(name, Base::asBytes(label));
    return true;
}

/// Each label of a name in Avahi's escaped form, as in "_glissark._udp" or "my\.home.local".
bool appendEscapedLabels(Base::Bytes& name, const std::string& escaped) {
    const char* rest = escaped.c_str();
    while (*rest) {
        char label[AVAHI_LABEL_MAX];
        if (!avahi_unescape_label(&rest, label, sizeof label) || !appendLabel(name, label)) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> failed(std::string_view step) {
    return fmt::format("{}: {}", step, std::strerror(errno));
}

} // namespace

std::optional<Base::Bytes> serviceQuestion(const ServiceEndpoint& endpoint) {
    // The instance name is one label, whatever dots or spaces it holds.
    Base::Bytes name;
    if (!appendLabel(name, endpoint.name) || !appendEscapedLabels(name, endpoint.type) ||
        !appendEscapedLabels(name, endpoint.domain)) {
        return std::nullopt;
    }
    name.push_back(0);
    if (name.size() > longestName) {
        return std::nullopt;
    }

    // Identifier 0 and no flags: a plain query. Two questions, nothing else.
    Base::Bytes message{0, 0, 0, 0};
    for (const std::uint16_t count : {2, 0, 0, 0}) {
        appendNumber(message, count);
    }
    // Class IN without the top bit, which would ask for the answer by unicast, to this socket alone.
    for (const std::uint16_t type : {typeSRV, typeTXT}) {
        Base::append(message, name);
        appendNumber(message, type);
        appendNumber(message, classIN);
    }
    return message;
}

QuestionSocket::QuestionSocket(unsigned interfaceIndex, IPVersion version) {
    const bool isV6 = version == IPVersion::v6;
    socket_ = Base::FileDescriptor(::socket(isV6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket_) {
        failure_ = failed("socket");
        return;
    }
    const auto set = [&](int level, int option, const auto& value) {
        return setsockopt(socket_.get(), level, option, &value, sizeof value) == 0;
    };
    constexpr int on = 1;
    constexpr int off = 0;
    // Beside the daemon, which holds the port. Without loopback it does not take the question for another querier's,
    // and without the groups that others joined this socket receives no multicast at all.
    if (!set(SOL_SOCKET, SO_REUSEADDR, on)) {
        failure_ = failed("reuse address");
        return;
    }

    union Address {
        sockaddr any;
        sockaddr_in v4;
        sockaddr_in6 v6;
    };
    Address local{};
    Address group{};
    socklen_t size = 0;
    if (isV6) {
        const int index = static_cast<int>(interfaceIndex);
        if (!set(IPPROTO_IPV6, IPV6_V6ONLY, on) || !set(IPPROTO_IPV6, IPV6_MULTICAST_ALL, off) ||
            !set(IPPROTO_IPV6, IPV6_MULTICAST_IF, index) || !set(IPPROTO_IPV6, IPV6_MULTICAST_HOPS, linkLocalHops) ||
            !set(IPPROTO_IPV6, IPV6_MULTICAST_LOOP, off)) {
            failure_ = failed("IPv6 multicast options");
            return;
        }
        local.v6 = {.sin6_family = AF_INET6, .sin6_port = htons(mdnsPort), .sin6_addr = in6addr_any};
        // ff02::fb, on that interface's link.
        group.v6 = {.sin6_family = AF_INET6, .sin6_port = htons(mdnsPort), .sin6_scope_id = interfaceIndex};
        group.v6.sin6_addr.s6_addr[0] = 0xFF;
        group.v6.sin6_addr.s6_addr[1] = 0x02;
        group.v6.sin6_addr.s6_addr[15] = 0xFB;
        size = sizeof(sockaddr_in6);
    } else {
        const ip_mreqn interface{.imr_ifindex = static_cast<int>(interfaceIndex)};
        if (!set(IPPROTO_IP, IP_MULTICAST_ALL, off) || !set(IPPROTO_IP, IP_MULTICAST_IF, interface) ||
            !set(IPPROTO_IP, IP_MULTICAST_TTL, linkLocalHops) || !set(IPPROTO_IP, IP_MULTICAST_LOOP, off)) {
            failure_ = failed("IPv4 multicast options");
            return;
        }
        local.v4 = {.sin_family = AF_INET, .sin_port = htons(mdnsPort), .sin_addr = {htonl(INADDR_ANY)}};
        // 224.0.0.251
        group.v4 = {.sin_family = AF_INET, .sin_port = htons(mdnsPort), .sin_addr = {htonl(0xE00000FB)}};
        size = sizeof(sockaddr_in);
    }
    if (bind(socket_.get(), &local.any, size) != 0) {
        failure_ = failed("bind");
    } else if (connect(socket_.get(), &group.any, size) != 0) {
        failure_ = failed("connect");
    }
}

std::optional<std::string> QuestionSocket::send(Base::ByteView question) const {
    if (failure_) {
        return failure_;
    }
    if (::send(socket_.get(), question.data(), question.size(), 0) != static_cast<ssize_t>(question.size())) {
        return failed("send");
    }
    return std::nullopt;
}

std::optional<std::string> askOnLink(Base::ByteView question, unsigned interfaceIndex, IPVersion version) {
    return QuestionSocket(interfaceIndex, version).send(question);
}

} // namespace Platform
