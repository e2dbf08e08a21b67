/*
 * Runs one thread that alternates between Avahi's poll loop and a job queue, so that the client,
 * the activities and the state flags are touched there alone. Other threads reach it by adding a
 * job and ringing an eventfd that the poll watches. Changes of the client's state become jobs too:
 * a running daemon starts the activities, other states stop them, and a failed client is dropped
 * and made again after a delay.
 */
#include "Platform/Linux/Network/AvahiConnection.h"

#include <avahi-common/error.h>
#include <pthread.h>
#include <sys/eventfd.h>

namespace Platform {
namespace {

constexpr auto reconnectDelay = 1s;

/// As `poll` takes it: -1 for no limit.
int millisecondsUntil(std::optional<Base::Instant> deadline) {
    if (!deadline) {
        return -1;
    }
    // Rounded up, because with 0.4 ms left a wait of 0 would have the loop spin until the
    // deadline; this gives 1. A deadline already past gives 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Base::ContinuousClock::now());
    return static_cast<int>(std::max(wait, 0ms).count());
}

void silenceDoorbell(AvahiWatch*, int doorbell, AvahiWatchEvent, void*) {
    // Reading sets the counter back to zero. Left unread, the descriptor would stay readable and
    // each poll would return at once.
    eventfd_t rings = 0;
    eventfd_read(doorbell, &rings);
}

} // namespace

AvahiConnection::AvahiConnection() : doorbell_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { serve(); }) {}

AvahiConnection::~AvahiConnection() {
    // Set by a job, so that the flag needs no lock and the ring wakes a poll that may have no time
    // limit.
    post([this] { isStopping_ = true; });
    thread_.join();
}

Base::Hold AvahiConnection::run(std::shared_ptr<AvahiActivity> activity) {
    post([this, activity] {
        activities_.insert(activity);
        begin(*activity);
    });
    // Releasing only queues the stop, so the activity may run a little longer; the captured
    // pointer keeps it alive until then.
    return Base::Hold([this, activity]() mutable {
        post([this, activity = std::move(activity)] {
            activity->stop();
            activities_.erase(activity);
        });
    });
}

void AvahiConnection::post(Base::Job job) {
    jobs_->add(std::move(job));
    eventfd_write(doorbell_.get(), 1);
}

Base::Hold AvahiConnection::postAt(Base::Instant deadline, Base::Job job) {
    Base::Hold timer = jobs_->add(deadline, std::move(job));
    // The thread may be waiting for a later deadline.
    eventfd_write(doorbell_.get(), 1);
    return timer;
}

void AvahiConnection::serve() {
    pthread_setname_np(pthread_self(), "cavuno.avahi");
    poll_.reset(avahi_simple_poll_new());
    const AvahiPoll* api = avahi_simple_poll_get(poll_.get());
    api->watch_new(api, doorbell_.get(), AVAHI_WATCH_IN, silenceDoorbell, nullptr);

    connect();
    while (!isStopping_) {
        avahi_simple_poll_iterate(poll_.get(), millisecondsUntil(jobs_->nextDeadline()));
        // Jobs run here, outside Avahi's callbacks, and so may free the client.
        jobs_->runRound(Base::ContinuousClock::now());
    }
    // Freeing a client also frees the groups, browsers and resolvers made with it, so the
    // activities must let go of theirs first.
    suspend(std::nullopt);
    client_.reset();
}

void AvahiConnection::connect() {
    // A client must not be freed inside its own callback, which can even run before the client is returned.
    const auto onState = [](AvahiClient*, AvahiClientState state, void* context) {
        auto* self = static_cast<AvahiConnection*>(context);
        // The number is taken when the news arrives and compared when the job runs: news queued
        // under 3 is dropped if `disconnect` has made it 4 meanwhile.
        self->post([self, state, generation = self->generation_] {
            if (generation == self->generation_) {
                self->follow(state);
            }
        });
    };
    int error = AVAHI_OK;
    client_.reset(avahi_client_new(avahi_simple_poll_get(poll_.get()), AVAHI_CLIENT_NO_FAIL, onState, this, &error));
    if (!client_) {
        disconnect(error);
    }
}

void AvahiConnection::follow(AvahiClientState state) {
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        suspend(std::nullopt);
        isReady_ = true;
        for (const auto& activity : activities_) {
            begin(*activity);
        }
        break;
    // The daemon is choosing a host name, to which every service has to point.
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION: suspend(std::nullopt); break;
    case AVAHI_CLIENT_CONNECTING: suspend(AVAHI_ERR_NO_DAEMON); break;
    case AVAHI_CLIENT_FAILURE: {
        const int error = avahi_client_errno(client_.get());
        // A lost daemon is reported as a missing one, the same error that CONNECTING gives, so
        // that the status does not change again while the next client waits.
        disconnect(error == AVAHI_ERR_DISCONNECTED ? AVAHI_ERR_NO_DAEMON : error);
        break;
    }
    }
}

void AvahiConnection::suspend(std::optional<int> avahiError) {
    isReady_ = false;
    // With nullopt the activities stop silently, and `begin` neither starts nor reports on one
    // added before the daemon is ready.
    error_ = avahiError;
    for (const auto& activity : activities_) {
        activity->stop();
        if (error_) {
            activity->reportError(*error_);
        }
    }
}

void AvahiConnection::disconnect(int avahiError) {
    suspend(avahiError);
    client_.reset();
    ++generation_;
    reconnection_ = jobs_->add(Base::ContinuousClock::now() + reconnectDelay, [this] { connect(); });
}

void AvahiConnection::begin(AvahiActivity& activity) const {
    if (isReady_) {
        activity.start(client_.get());
    } else if (error_) {
        activity.reportError(*error_);
    }
}

} // namespace Platform
