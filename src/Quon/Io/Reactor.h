#pragma once

#include "Base/Clock.h"
#include "Base/Function.h"

#include <functional>
#include <memory>
#include <optional>

namespace boost::asio {
class io_context;
}

namespace Quon {

using Clock = Base::UptimeClock;
using Time = Base::Uptime;

/// The loop of the network thread: Asio behind a few plain calls, so that few sources have to compile Asio.
/// Only `post` and `stop` may be called from other threads. It outlives its timers and watches.
class Reactor {
public:
    Reactor();
    ~Reactor();

    /// Returns after `stop`, and may then be called again.
    void run();
    void stop();
    void post(Base::Job job);

    /// Calls `onReadable` whenever the descriptor can be read. Release the hold before closing the descriptor.
    Base::Hold watch(int descriptor, std::function<void()> onReadable);

    [[nodiscard]] boost::asio::io_context& context() { return *context_; }

private:
    friend class Timer;
    class Alarm;

    std::unique_ptr<boost::asio::io_context> context_;
    std::unique_ptr<Alarm> alarm_;
};

/// Calls a function at a deadline that is cheap to move. It may be destroyed at any point, also by that function.
class Timer {
public:
    Timer(Reactor& reactor, std::function<void()> onExpiry);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    void setAt(Time deadline);
    void setAfter(Base::Duration delay) { setAt(Clock::now() + delay); }
    void cancel();

private:
    friend class Reactor::Alarm;

    Reactor::Alarm& alarm_;
    std::shared_ptr<const std::function<void()>> onExpiry_;
    std::optional<Time> deadline_;
};

/// Calls a function once after the work in hand, however often it is asked to meanwhile, and not once it is destroyed.
class DeferredCall {
public:
    DeferredCall(Reactor& reactor, std::function<void()> call);

    void schedule();

private:
    struct State {
        std::function<void()> call;
        bool isScheduled = false;
    };

    Reactor& reactor_;
    std::shared_ptr<State> state_;
};

} // namespace Quon
