#pragma once

#include "Base/FileDescriptor.h"
#include "Base/JobQueue.h"
#include "Platform/Linux/Network/AvahiActivity.h"

#include <avahi-client/client.h>
#include <avahi-common/simple-watch.h>

#include <set>
#include <thread>

namespace Platform {

/// Stays connected to the Avahi daemon, across its restarts, and starts and stops activities as it comes and goes.
/// It has a thread of its own because every call of Avahi's client library waits for the daemon's answer.
class AvahiConnection {
public:
    AvahiConnection();
    ~AvahiConnection();

    /// Runs the activity until the hold is released, which must be before this is destroyed. From any thread.
    Base::Hold run(std::shared_ptr<AvahiActivity> activity);

    /// Runs `job` on the connection's thread. From any thread.
    void post(Base::Job job);
    /// Runs `job` on the connection's thread at `deadline`, unless the hold is released first. From any thread.
    Base::Hold postAt(Base::Instant deadline, Base::Job job);

private:
    void serve();
    void connect();
    void follow(AvahiClientState state);
    void suspend(std::optional<int> avahiError);
    void disconnect(int avahiError);
    void begin(AvahiActivity& activity) const;

    const std::shared_ptr<Base::JobQueue> jobs_ = std::make_shared<Base::JobQueue>();
    const Base::FileDescriptor doorbell_;

    // These belong to the thread.
    Base::CHandle<AvahiSimplePoll, avahi_simple_poll_free> poll_;
    Base::CHandle<AvahiClient, avahi_client_free> client_;
    /// Tells the news of the present client from that of one already given up.
    unsigned generation_ = 0;
    Base::Hold reconnection_;
    bool isReady_ = false;
    std::optional<int> error_;
    std::set<std::shared_ptr<AvahiActivity>> activities_;
    bool isStopping_ = false;

    std::thread thread_;
};

} // namespace Platform
