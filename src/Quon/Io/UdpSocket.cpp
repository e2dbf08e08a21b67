/*
 * Sends and receives the packets of one bound, non-blocking socket. When the reactor finds it
 * readable, a batch is read with one system call, and each usable packet goes to the receiver with
 * the route it came by. The local address in that route comes from a control message, and `send`
 * puts it into another one, so an answer leaves from the address that the peer wrote to.
 */
#include "Quon/Io/UdpSocket.h"

#include "Quon/Error.h"
#include "Quon/Io/NativeAddress.h"

#include <cstring>
#include <system_error>

namespace Quon {
namespace {

using Family = SocketAddress::Family;

constexpr std::size_t batchSize = 32;
// A longer packet is cut off by the system, which flags it, and `receiveBatch` drops it. With 32
// packets in a batch the buffers take 48000 bytes.
constexpr std::size_t largestPacket = 1500;
// Room for a keyframe that arrives while the thread is not scheduled. The system may grant less.
constexpr int socketBufferSize = 2 << 20;

// Has room for the IPv6 packet information, the larger of the two, so it serves both families. The
// system expects a `cmsghdr` at its start, hence the alignment.
struct alignas(cmsghdr) ControlBuffer {
    std::array<std::uint8_t, CMSG_SPACE(sizeof(in6_pktinfo))> bytes{};
};

void setOption(const Base::FileDescriptor& socket, int level, int name, int value) {
    setsockopt(socket.get(), level, name, &value, sizeof(value));
}

// Makes `info` the only control message. The message keeps a pointer to `control`, which must
// therefore live until the message is sent. The length of the buffer counts the padding at the end
// and the header's does not: on 64-bit Linux the 12 bytes of `in_pktinfo` give 32 and 28.
template <typename Info>
void attach(msghdr& message, ControlBuffer& control, int level, int type, const Info& info) {
    message.msg_control = control.bytes.data();
    message.msg_controllen = CMSG_SPACE(sizeof(info));
    const cmsghdr header{.cmsg_len = CMSG_LEN(sizeof(info)), .cmsg_level = level, .cmsg_type = type};
    std::memcpy(control.bytes.data(), &header, sizeof(header));
    std::memcpy(control.bytes.data() + CMSG_LEN(0), &info, sizeof(info));
}

// The interface index stays 0, which leaves the interface to the system's routing.
void setSource(msghdr& message, ControlBuffer& control, const SocketAddress& source) {
    if (source.family == Family::v4) {
        in_pktinfo info{};
        std::memcpy(&info.ipi_spec_dst, source.ip.data(), sizeof(in_addr));
        attach(message, control, IPPROTO_IP, IP_PKTINFO, info);
    } else {
        in6_pktinfo info{};
        std::memcpy(&info.ipi6_addr, source.ip.data(), sizeof(in6_addr));
        attach(message, control, IPPROTO_IPV6, IPV6_PKTINFO, info);
    }
}

/// The packet information is the only control message that the socket asks for.
std::optional<SocketAddress> destinationOf(msghdr& message, Family family) {
    const cmsghdr* control = CMSG_FIRSTHDR(&message);
    if (control == nullptr) {
        return std::nullopt;
    }
    // Only the IP is filled in, as `setSource` needs nothing else.
    SocketAddress address{.family = family};
    if (family == Family::v4) {
        // `ipi_spec_dst` is the local address of the packet. The destination in its header,
        // `ipi_addr`, could be a broadcast address, from which no answer can be sent.
        std::memcpy(address.ip.data(), CMSG_DATA(control) + offsetof(in_pktinfo, ipi_spec_dst), sizeof(in_addr));
    } else {
        std::memcpy(address.ip.data(), CMSG_DATA(control) + offsetof(in6_pktinfo, ipi6_addr), sizeof(in6_addr));
    }
    return address;
}

} // namespace

UdpSocket::UdpSocket(Reactor& reactor, const SocketAddress& address, Receiver receiver)
    : receiver_(std::move(receiver)), buffers_(batchSize * largestPacket) {
    NativeAddress native(address);
    descriptor_ = Base::FileDescriptor(socket(native.storage.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (descriptor_ && address.family == Family::v6) {
        // Keeps IPv4 traffic out, so that an IPv4 socket can be bound to the same port.
        setOption(descriptor_, IPPROTO_IPV6, IPV6_V6ONLY, 1);
        setOption(descriptor_, IPPROTO_IPV6, IPV6_RECVPKTINFO, 1);
    } else if (descriptor_) {
        setOption(descriptor_, IPPROTO_IP, IP_PKTINFO, 1);
    }
    if (!descriptor_ || bind(descriptor_.get(), native.get(), native.size) != 0 ||
        getsockname(descriptor_.get(), native.get(), &native.size) != 0) {
        // Taken before the message is put together, since other calls may change errno.
        const std::string reason = std::generic_category().message(errno);
        throw Error(Error::Kind::system, "cannot bind UDP " + address.text() + ": " + reason);
    }
    setOption(descriptor_, SOL_SOCKET, SO_RCVBUF, socketBufferSize);
    setOption(descriptor_, SOL_SOCKET, SO_SNDBUF, socketBufferSize);
    // Read back from the system, since a bind to port 0 leaves the choice of the port to it.
    address_ = *fromNative(native.get());
    // Comes last, when all that `receiveBatch` uses is in place. `watch_` is also the last member,
    // so it is destroyed before the descriptor that it watches.
    watch_ = reactor.watch(descriptor_.get(), [this] { receiveBatch(); });
}

void UdpSocket::send(const UdpRoute& route, Base::ByteView packet) {
    NativeAddress remote(route.remote);
    // An `iovec` serves reading and writing alike and has no const form; sendmsg does not write to
    // it.
    iovec content{const_cast<std::uint8_t*>(packet.data()), packet.size()};
    msghdr message{.msg_name = remote.get(), .msg_namelen = remote.size, .msg_iov = &content, .msg_iovlen = 1};
    ControlBuffer control;
    if (route.local) {
        setSource(message, control, *route.local);
    }
    const bool hasFailed = sendmsg(descriptor_.get(), &message, 0) < 0;
    if (hasFailed && route.local && (errno == EINVAL || errno == ENETUNREACH)) {
        // The second attempt has no local address, so it cannot get here again.
        send({route.remote}, packet); // That address is no longer ours.
    }
}

// Reads one batch at most. Packets beyond it stay in the socket until the reactor calls again, so
// other handlers get their turn in between.
void UdpSocket::receiveBatch() {
    std::array<mmsghdr, batchSize> messages{};
    std::array<iovec, batchSize> contents{};
    // `sockaddr_in6` is larger than `sockaddr_in`, so it holds a sender of either family.
    std::array<sockaddr_in6, batchSize> senders{};
    std::array<ControlBuffer, batchSize> controls;
    for (std::size_t index = 0; index < batchSize; ++index) {
        contents[index] = {&buffers_[index * largestPacket], largestPacket};
        messages[index].msg_hdr = {.msg_name = &senders[index],
                                   .msg_namelen = sizeof(sockaddr_in6),
                                   .msg_iov = &contents[index],
                                   .msg_iovlen = 1,
                                   .msg_control = controls[index].bytes.data(),
                                   .msg_controllen = controls[index].bytes.size()};
    }

    const int count = recvmmsg(descriptor_.get(), messages.data(), batchSize, 0, nullptr);
    // The count is -1 on failure, for instance when there is nothing to read, and then no message
    // is looked at.
    for (mmsghdr& message : std::span(messages).first(std::max(count, 0))) {
        msghdr& header = message.msg_hdr;
        const auto sender = fromNative(static_cast<const sockaddr*>(header.msg_name));
        if (sender && message.msg_len > 0 && (header.msg_flags & MSG_TRUNC) == 0) {
            // The view points into `buffers_`, which the next batch overwrites, so the receiver
            // has to copy what it wants to keep.
            receiver_({*sender, destinationOf(header, address_.family)},
                      {static_cast<const std::uint8_t*>(header.msg_iov->iov_base), message.msg_len});
        }
    }
}

} // namespace Quon
