/*
 * Runs one network thread per endpoint and turns the calls on its handles into work for that
 * thread. Binding creates an `Engine`, which the thread owns and runs until the mailbox is closed.
 * Work reaches the engine as functions posted to the mailbox; results come back through the shared
 * `EndpointState`, on which the tasks wait. An explicit close and the loss of the last handle both
 * close the mailbox, but only the former waits for `isReleased`.
 */
#include "Quon/Endpoint.h"

#include "Quon/Engine/Engine.h"

#include <pthread.h>

#include <thread>

// A task takes the state by value, since it may outlive the handle that made it.
namespace Quon {

/// Runs an engine for as long as an endpoint has handles.
class NetworkThread {
public:
    // The engine is constructed on the calling thread, so an exception from its constructor
    // reaches the caller of `bind`. The thread gets its own reference to the state.
    NetworkThread(const EndpointOptions& options, const SecretKey& key)
        : state(std::make_shared<EndpointState>(key.nodeId())),
          thread_(run, state, std::make_unique<Engine>(state, options, key)) {}

    // The mailbox is closed first, because that is what lets `run` return; joining before it would
    // wait forever.
    ~NetworkThread() {
        state->mailbox->close();
        // A callback on the network thread may have owned the last handle.
        if (thread_.get_id() == std::this_thread::get_id()) {
            // A thread cannot join itself. It can finish without this object, since `run` is
            // static and works on the thread's own state and engine.
            thread_.detach();
        } else {
            thread_.join();
        }
    }

    const std::shared_ptr<EndpointState> state;

private:
    static void run(const std::shared_ptr<EndpointState>& state, std::unique_ptr<Engine> engine) {
        pthread_setname_np(pthread_self(), "quon.network");
        engine->run();
        // Destroyed before `isReleased` is set, so whoever waits for the release finds the engine
        // gone.
        engine.reset();
        state->update([](EndpointData& data) { data.isReleased = true; });
    }

    std::thread thread_;
};

namespace {

using State = std::shared_ptr<EndpointState>;

// The address and ALPN move into the function, which must own them when the engine calls it later.
Base::Task<Connection> dial(const State& state, EndpointAddress address, Base::Bytes alpn) {
    return ConnectionState::establish(state->mailbox, [address = std::move(address), alpn = std::move(alpn)](
                                                          Engine& engine, std::shared_ptr<ConnectionState> connection) {
        engine.connect(address, alpn, connection);
    });
}

// Closing the endpoint also ends the wait, without an error.
Base::Task<> waitUntilOnline(State state) {
    co_await state->when([](const EndpointData& data) { return data.homeRelay || data.isClosed; },
                         [](EndpointData&) {});
}

Base::Task<std::optional<Incoming>> takeAttempt(State state) {
    const auto take = [](EndpointData& data) -> std::optional<Incoming> {
        // Attempts queued before the endpoint closed are still handed out. Nothing is returned
        // only when the queue is empty, which here means that the endpoint is closed.
        if (data.attempts.empty()) {
            return std::nullopt;
        }
        const Incoming attempt = data.attempts.front();
        data.attempts.pop_front();
        return attempt;
    };
    co_return co_await state->when([](const EndpointData& data) { return !data.attempts.empty() || data.isClosed; },
                                   take);
}

Base::Task<> closeAndWait(State state) {
    state->mailbox->close();
    co_await state->when([](const EndpointData& data) { return data.isReleased; }, [](EndpointData&) {});
}

} // namespace

PendingConnection::PendingConnection(State endpoint, EndpointAddress address, Base::Bytes alpn)
    : endpoint_(std::move(endpoint)), address_(std::move(address)), alpn_(std::move(alpn)) {}

Base::Task<Connection> PendingConnection::connection() const {
    // Passes copies, so the members stay usable and each call dials anew.
    return dial(endpoint_, address_, alpn_);
}

Endpoint::Endpoint(std::shared_ptr<NetworkThread> thread) : thread_(std::move(thread)) {}

Endpoint Endpoint::bind(const EndpointOptions& options) {
    // Without a configured key, each bind gets a fresh one and with it another node ID.
    const SecretKey key = options.secretKey ? SecretKey::fromBytes(*options.secretKey) : SecretKey::generate();
    return Endpoint(std::make_shared<NetworkThread>(options, key));
}

NodeId Endpoint::nodeId() const {
    return thread_->state->nodeId;
}

EndpointAddress Endpoint::address() const {
    return thread_->state->read(
        [this](const EndpointData& data) { return EndpointAddress{nodeId(), data.homeRelay, data.directAddresses}; });
}

std::vector<SocketAddress> Endpoint::boundSockets() const {
    return thread_->state->read([](const EndpointData& data) { return data.boundSockets; });
}

Base::Task<> Endpoint::online() const {
    return waitUntilOnline(thread_->state);
}

Base::Hold Endpoint::watchHomeRelay(HomeRelayCallback callback) const {
    return thread_->state->watchHomeRelay(std::move(callback));
}

Base::Task<std::optional<Incoming>> Endpoint::acceptNext() const {
    return takeAttempt(thread_->state);
}

Base::Task<Connection> Endpoint::connect(EndpointAddress address, Base::Bytes alpn) const {
    return dial(thread_->state, std::move(address), std::move(alpn));
}

PendingConnection Endpoint::connectPending(EndpointAddress address, Base::Bytes alpn) const {
    if (!address.relayUrl && address.directAddresses.empty()) {
        throw Error(Error::Kind::noRoute, "the address names neither a relay nor an IP address");
    }
    // Captures a copy, since `address` is moved into the result below. A refused post is reported
    // as a closed endpoint, before any pending connection is made.
    if (!thread_->state->mailbox->post([address](Engine& engine) { engine.rememberRelay(address); })) {
        throw endpointClosed();
    }
    return {thread_->state, std::move(address), std::move(alpn)};
}

Base::Task<> Endpoint::close() const {
    return closeAndWait(thread_->state);
}

} // namespace Quon
