/*
 * Turns a host name into addresses without holding up the reactor's thread: a numeric address is
 * parsed on the spot, any other name is looked up on a detached thread. Both ways end in a shared
 * `Query`, which posts the result to the reactor, so the callback does not run inside `resolve`.
 */
#include "Quon/Io/Resolver.h"

#include "Quon/Io/NativeAddress.h"

#include <netdb.h>

#include <mutex>
#include <thread>

namespace Quon {
namespace {

std::vector<SocketAddress> lookUp(const std::string& host, std::uint16_t port, int flags) {
    // Without a socket type, getaddrinfo would list an address once for each type.
    const addrinfo hints{.ai_flags = flags, .ai_socktype = SOCK_STREAM};
    addrinfo* first = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &first) != 0) {
        return {};
    }
    const Base::CHandle<addrinfo, freeaddrinfo> owner(first);
    std::vector<SocketAddress> addresses;
    for (const addrinfo* entry = first; entry != nullptr; entry = entry->ai_next) {
        if (const auto address = fromNative(entry->ai_addr)) {
            addresses.push_back(address->withPort(port));
        }
    }
    return addresses;
}

struct Query : std::enable_shared_from_this<Query> {
    void answer(std::vector<SocketAddress> addresses) {
        // Held across the post, so that `cancel` cannot return while the lookup thread still uses
        // the reactor.
        const std::lock_guard lock(mutex);
        if (reactor != nullptr) {
            reactor->post([self = shared_from_this(), addresses = std::move(addresses)] {
                // Empty if `cancel` ran after the job was posted.
                if (const auto callback = std::exchange(self->done, nullptr)) {
                    callback(addresses);
                }
            });
        }
    }

    void cancel() {
        done = nullptr;
        const std::lock_guard lock(mutex);
        reactor = nullptr;
    }

    std::mutex mutex;
    Reactor* reactor = nullptr;
    /// Used on the reactor's thread only.
    std::function<void(std::vector<SocketAddress>)> done;
};

} // namespace

Base::Hold resolve(Reactor& reactor, const std::string& host, std::uint16_t port,
                   std::function<void(std::vector<SocketAddress>)> done) {
    const auto query = std::make_shared<Query>();
    query->reactor = &reactor;
    query->done = std::move(done);
    // With this flag no name server is asked.
    if (auto literal = lookUp(host, port, AI_NUMERICHOST); !literal.empty()) {
        query->answer(std::move(literal));
    } else {
        std::thread([query, host, port] { query->answer(lookUp(host, port, 0)); }).detach();
    }
    return Base::Hold([query] { query->cancel(); });
}

} // namespace Quon
