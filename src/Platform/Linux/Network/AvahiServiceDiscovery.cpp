/*
 * Joins the application's main thread to the connection's thread. Requests go one way as
 * activities or jobs given to `AvahiConnection`; statuses and results come back through handlers
 * that are owned on the main thread and held only weakly by the other. Letting go of a
 * registration or a browse therefore silences its handlers at once, although the activity itself
 * stops a little later. A lookup has no such handler: its coroutine waits for a future that the
 * resolver settles.
 */
#include "Platform/Linux/Network/AvahiServiceDiscovery.h"

#include "Platform/Linux/Network/AvahiConnection.h"
#include "Platform/Linux/Network/AvahiLookups.h"
#include "Platform/Linux/Network/AvahiPublisher.h"

#include <mutex>

namespace Platform {
namespace {

/// Owns a handler on the main thread, and lets another thread call it there for as long as it is owned.
template <typename Value>
class MainThreadHandler {
public:
    using Function = std::function<void(const Value&)>;

    MainThreadHandler(Base::Executor& main, Function handler)
        : main_(main), handler_(std::make_shared<Function>(std::move(handler))) {}

    [[nodiscard]] Function forOtherThread() const {
        // The weak pointer is locked only on the main thread, so a value still queued when the
        // owner goes is dropped. The lock also keeps the handler alive if it destroys its owner
        // while it runs.
        return [&main = main_, weak = std::weak_ptr(handler_)](const Value& value) {
            main.post([weak, value] {
                if (const auto handler = weak.lock()) {
                    (*handler)(value);
                }
            });
        };
    }

private:
    Base::Executor& main_;
    std::shared_ptr<Function> handler_;
};

/// Like `MainThreadHandler`, but a value that the main thread has not taken yet is replaced by the next one rather
/// than queued behind it: services that come and go faster than the main thread lists them cost it one list at a time,
/// and no more memory than that.
template <typename Value>
class LatestOnMainThread {
public:
    using Function = std::function<void(const Value&)>;

    LatestOnMainThread(Base::Executor& main, Function handler)
        : main_(main), handler_(std::make_shared<Function>(std::move(handler))) {}

    [[nodiscard]] Function forOtherThread() const {
        // Shared by the copies of the returned function and the jobs they post, so that they all
        // see the same waiting value.
        struct Pending {
            std::mutex mutex;
            std::optional<Value> value;
        };
        return
            [&main = main_, weak = std::weak_ptr(handler_), pending = std::make_shared<Pending>()](const Value& value) {
                {
                    const std::scoped_lock lock(pending->mutex);
                    // A value was already waiting, and so is the job that will take it. If A, B
                    // and C come before the main thread gets there, A posts the job, B and C only
                    // replace the value, and the handler hears C alone.
                    if (std::exchange(pending->value, value)) {
                        return;
                    }
                }
                main.post([weak, pending] {
                    std::optional<Value> latest;
                    {
                        const std::scoped_lock lock(pending->mutex);
                        // Emptying the slot makes the next value post a job again. The handler is
                        // called after the lock is released, so that a slow one does not hold up
                        // the connection's thread.
                        latest = std::exchange(pending->value, std::nullopt);
                    }
                    if (const auto handler = weak.lock(); handler && latest) {
                        (*handler)(*latest);
                    }
                });
            };
    }

private:
    Base::Executor& main_;
    std::shared_ptr<Function> handler_;
};

using StatusOnMain = MainThreadHandler<std::optional<DiscoveryFailure>>;
using ResultsOnMain = LatestOnMainThread<std::vector<DiscoveredService>>;

// Keeps a publisher running for as long as it exists. Members are built in the order of
// declaration, which the initialisers rely on, and destroyed in reverse: the hold goes first and
// queues the stop. The connection is only referred to, and must outlive this.
class AvahiRegistration final : public ServiceDiscovery::Registration {
public:
    AvahiRegistration(AvahiConnection& connection, ServiceDiscovery::Service service, StatusOnMain onStatus)
        : connection_(connection),
          onStatus_(std::move(onStatus)),
          publisher_(std::make_shared<AvahiPublisher>(std::move(service), onStatus_.forOtherThread())),
          running_(connection.run(publisher_)) {}

    void update(TXTRecord txt) override {
        // Posted, because the publisher's name, record and group belong to the connection's
        // thread.
        connection_.post([publisher = publisher_, txt = std::move(txt)] { publisher->update(txt); });
    }

private:
    AvahiConnection& connection_;
    StatusOnMain onStatus_;
    std::shared_ptr<AvahiPublisher> publisher_;
    Base::Hold running_;
};

/// Shares the connection, because a cancelled task may unwind after the application has let go of it.
Base::Task<std::optional<std::string>> lookUp(std::shared_ptr<AvahiConnection> connection, ServiceEndpoint endpoint) {
    const AvahiResolver::Answer answer;
    // The hold lives in the coroutine's frame, so the resolver is stopped whether the answer came
    // or the task was cancelled. It is released before the parameter `connection`, which it still
    // needs.
    const Base::Hold running = connection->run(std::make_shared<AvahiResolver>(std::move(endpoint), answer));
    co_return co_await answer.take();
}

} // namespace

AvahiServiceDiscovery::AvahiServiceDiscovery(Base::Executor& main)
    : main_(main), connection_(std::make_shared<AvahiConnection>()) {}

AvahiServiceDiscovery::~AvahiServiceDiscovery() = default;

auto AvahiServiceDiscovery::advertise(Service service, StatusHandler onStatus) -> std::unique_ptr<Registration> {
    return std::make_unique<AvahiRegistration>(*connection_, std::move(service),
                                               StatusOnMain(main_, std::move(onStatus)));
}

Base::Hold AvahiServiceDiscovery::browse(std::string type, ResultsHandler onResults, StatusHandler onStatus) {
    ResultsOnMain results(main_, std::move(onResults));
    StatusOnMain status(main_, std::move(onStatus));
    const auto browser =
        std::make_shared<AvahiBrowser>(std::move(type), results.forOtherThread(), status.forOtherThread());
    // Browsers that have ended are cleared away here, so the list does not grow with each browse.
    std::erase_if(browsers_, [](const std::weak_ptr<AvahiBrowser>& each) { return each.expired(); });
    browsers_.push_back(browser);
    Base::Hold running = connection_->run(browser);
    // The hold owns the handlers as well as the activity; without them here they would die with
    // this call and no result would arrive.
    return Base::Hold([results = std::move(results), status = std::move(status),
                       running = std::move(running)]() mutable { running.release(); });
}

void AvahiServiceDiscovery::askAfterLost(ServiceEndpoint endpoint) {
    for (const std::weak_ptr<AvahiBrowser>& browser : browsers_) {
        // Whether the browser still exists is asked on the connection's thread, where its lookups
        // live. The weak pointer keeps a queued question from prolonging a browse that has ended.
        connection_->post([browser, endpoint] {
            if (const auto running = browser.lock(); running && running->type() == endpoint.type) {
                running->askAfterLost(endpoint);
            }
        });
    }
}

Base::Task<std::optional<std::string>> AvahiServiceDiscovery::resolve(ServiceEndpoint endpoint) {
    return lookUp(connection_, std::move(endpoint));
}

} // namespace Platform
