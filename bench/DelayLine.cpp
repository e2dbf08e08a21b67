// A wire that holds every Ethernet frame for a while, both ways, as a long link does, for kernels built without the
// queueing discipline that delays. It runs in a network of its own between two computers, reads each of two interfaces
// with a packet socket and writes what it read to the other once the delay has passed, so that ARP and IPv6 pass too.
// scripts/bench runs it for --links delay=MILLISECONDS.
//
//     DelayLine FIRST_INTERFACE SECOND_INTERFACE MILLISECONDS

#include "Base/FileDescriptor.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// The size of `virtio_net_hdr`, whose header C++ cannot read.
constexpr std::size_t offloadHeaderSize = 10;

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void setOption(int socket, int level, int name, int value) {
    if (setsockopt(socket, level, name, &value, sizeof(value)) != 0) {
        fail("setsockopt " + std::to_string(name));
    }
}

Base::FileDescriptor openInterface(const char* name) {
    Base::FileDescriptor socket(::socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, htons(ETH_P_ALL)));
    if (!socket) {
        fail("packet socket");
    }
    const unsigned index = if_nametoindex(name);
    if (index == 0) {
        fail(name);
    }
    // Each frame comes with the header in which the kernel says what is left to do for it, such as the checksum that a
    // sender on the same machine leaves to the interface. Written out with that header, it arrives as it was sent.
    setOption(socket.get(), SOL_PACKET, PACKET_VNET_HDR, 1);
    // What this program writes to an interface is not read back from it.
    setOption(socket.get(), SOL_PACKET, PACKET_IGNORE_OUTGOING, 1);
    // Room for a keyframe's burst at the full speed of the wire.
    setOption(socket.get(), SOL_SOCKET, SO_RCVBUFFORCE, 16 << 20);
    setOption(socket.get(), SOL_SOCKET, SO_SNDBUFFORCE, 16 << 20);
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(index);
    if (bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        fail(std::string("bind ") + name);
    }
    return socket;
}

struct Frame {
    Clock::time_point due;
    std::vector<std::uint8_t> bytes;
};

/// One way along the wire.
class Direction {
public:
    Direction(int from, int to, Clock::duration delay) : from_(from), to_(to), delay_(delay) {}

    [[nodiscard]] int from() const { return from_; }

    void read() {
        while (true) {
            const ssize_t length = recv(from_, buffer_.data(), buffer_.size(), MSG_TRUNC);
            if (length < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    return;
                }
                fail("recv");
            }
            // A frame cut short would arrive damaged; better lost.
            if (static_cast<std::size_t>(length) <= buffer_.size()) {
                waiting_.push_back({Clock::now() + delay_, {buffer_.begin(), buffer_.begin() + length}});
            }
        }
    }

    /// Writes what is due, and says when the next frame will be.
    [[nodiscard]] std::optional<Clock::time_point> write() {
        while (!waiting_.empty() && waiting_.front().due <= Clock::now()) {
            const auto& bytes = waiting_.front().bytes;
            if (send(to_, bytes.data(), bytes.size(), 0) < 0) {
                // A full queue empties in moments; anything else is this frame's fault.
                if (errno == EAGAIN || errno == ENOBUFS) {
                    return Clock::now() + std::chrono::microseconds(100);
                }
                std::fprintf(stderr, "a frame of %zu bytes was lost: %s\n", bytes.size(), std::strerror(errno));
            }
            waiting_.pop_front();
        }
        return waiting_.empty() ? std::nullopt : std::optional(waiting_.front().due);
    }

private:
    int from_;
    int to_;
    Clock::duration delay_;
    std::deque<Frame> waiting_;
    std::array<std::uint8_t, offloadHeaderSize + 65536> buffer_{};
};

} // namespace

int main(int argc, char** argv) try {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FIRST_INTERFACE SECOND_INTERFACE MILLISECONDS\n", argv[0]);
        return 2;
    }
    const auto delay = std::chrono::microseconds(std::lround(std::stod(argv[3]) * 1000));
    const Base::FileDescriptor first = openInterface(argv[1]);
    const Base::FileDescriptor second = openInterface(argv[2]);
    // Wake-ups come within microseconds of when they are asked for, rather than the usual 50.
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::array directions{Direction(first.get(), second.get(), delay), Direction(second.get(), first.get(), delay)};
    std::printf("ready\n");
    std::fflush(stdout);

    std::array<pollfd, 2> readable{{{first.get(), POLLIN, 0}, {second.get(), POLLIN, 0}}};
    while (true) {
        std::optional<Clock::time_point> next;
        for (Direction& direction : directions) {
            if (const auto due = direction.write(); due && (!next || *due < *next)) {
                next = due;
            }
        }
        timespec wait{};
        if (next) {
            const auto left = std::max(Clock::duration::zero(), *next - Clock::now());
            wait.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(left).count();
            wait.tv_nsec = (left - std::chrono::seconds(wait.tv_sec)).count();
        }
        if (ppoll(readable.data(), readable.size(), next ? &wait : nullptr, nullptr) < 0 && errno != EINTR) {
            fail("ppoll");
        }
        for (Direction& direction : directions) {
            direction.read();
        }
    }
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
