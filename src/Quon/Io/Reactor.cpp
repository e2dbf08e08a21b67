#include "Quon/Io/Reactor.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <set>

namespace Quon {
namespace {

namespace Asio = boost::asio;

/// A wait that ends sooner than this is moved to a later deadline; one that ends later may wake the thread for nothing.
constexpr Base::Duration followHorizon = 100ms;

struct Watch : std::enable_shared_from_this<Watch> {
    Watch(Asio::io_context& context, int watched, std::function<void()> callback)
        : descriptor(context, watched), onReadable(std::move(callback)) {}

    void wait() {
        descriptor.async_wait(descriptor.wait_read, [self = shared_from_this()](boost::system::error_code failure) {
            if (!failure && self->descriptor.is_open()) {
                self->onReadable();
            }
            if (!failure && self->descriptor.is_open()) {
                self->wait();
            }
        });
    }

    Asio::posix::stream_descriptor descriptor;
    std::function<void()> onReadable;
};

} // namespace

/// The deadlines of all timers, behind one Asio timer that waits for the earliest of them. Waking the thread costs far
/// more than a system call, in a virtual machine above all, and QUIC moves its deadline away with nearly every
/// packet: an Asio timer for each timer would still wake the thread at the former deadline, since Asio leaves its
/// kernel timer set when a timer is cancelled. So this one follows a deadline that moves away, after the work in hand.
class Reactor::Alarm {
public:
    explicit Alarm(Reactor& reactor)
        : timer_(reactor.context()), follower_(reactor, [this] {
              if (earliest() > armedFor_) {
                  arm(earliest());
              }
          }) {}

    void set(Timer& timer, std::optional<Time> deadline) {
        if (timer.deadline_) {
            deadlines_.erase({*timer.deadline_, &timer});
        }
        timer.deadline_ = deadline;
        if (deadline) {
            deadlines_.insert({*deadline, &timer});
        }
        follow();
    }

private:
    [[nodiscard]] Time earliest() const { return deadlines_.empty() ? Time::max() : deadlines_.begin()->first; }

    /// An earlier deadline is waited for at once. A later one is followed only when the wait would end soon, and once
    /// the handlers in hand have run, for they may well move it again: a far deadline that moves with every packet,
    /// as a keep-alive does, would otherwise cost a system call for each.
    void follow() {
        const Time wanted = earliest();
        if (wanted < armedFor_) {
            arm(wanted);
        } else if (wanted > armedFor_ && armedFor_ - Clock::now() < followHorizon) {
            follower_.schedule();
        }
    }

    void arm(Time deadline) {
        armedFor_ = deadline;
        ++generation_;
        if (deadline == Time::max()) {
            return; // The wait that is left wakes the thread once more, for nothing.
        }
        timer_.expires_at(deadline);
        timer_.async_wait([this, generation = generation_](boost::system::error_code failure) {
            if (!failure && generation == generation_) {
                ring();
            }
        });
    }

    void ring() {
        armedFor_ = Time::max();
        // A timer that is set for now while these run waits for the next turn, so that none can keep the loop here.
        const Time now = Clock::now();
        while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
            Timer& due = *deadlines_.begin()->second;
            deadlines_.erase(deadlines_.begin());
            due.deadline_.reset();
            // The timer may be destroyed by its own function, which must live until it returns.
            const std::shared_ptr<const std::function<void()>> call = due.onExpiry_;
            (*call)();
        }
        follow();
    }

    Asio::steady_timer timer_;
    DeferredCall follower_;
    std::set<std::pair<Time, Timer*>> deadlines_;
    Time armedFor_ = Time::max();
    std::uint64_t generation_ = 0;
};

Reactor::Reactor() : context_(std::make_unique<Asio::io_context>(1)), alarm_(std::make_unique<Alarm>(*this)) {}

Reactor::~Reactor() = default;

void Reactor::run() {
    const auto work = Asio::make_work_guard(*context_);
    context_->run();
    context_->restart();
}

void Reactor::stop() {
    context_->stop();
}

void Reactor::post(Base::Job job) {
    Asio::post(*context_, [job = std::move(job)] { job(); });
}

Base::Hold Reactor::watch(int descriptor, std::function<void()> onReadable) {
    const auto watch = std::make_shared<Watch>(*context_, descriptor, std::move(onReadable));
    watch->wait();
    return Base::Hold([watch] { watch->descriptor.release(); });
}

Timer::Timer(Reactor& reactor, std::function<void()> onExpiry)
    : alarm_(*reactor.alarm_), onExpiry_(std::make_shared<const std::function<void()>>(std::move(onExpiry))) {}

Timer::~Timer() {
    cancel();
}

void Timer::setAt(Time deadline) {
    if (deadline != deadline_) {
        alarm_.set(*this, deadline);
    }
}

void Timer::cancel() {
    if (deadline_) {
        alarm_.set(*this, std::nullopt);
    }
}

DeferredCall::DeferredCall(Reactor& reactor, std::function<void()> call)
    : reactor_(reactor), state_(std::make_shared<State>(std::move(call))) {}

void DeferredCall::schedule() {
    if (std::exchange(state_->isScheduled, true)) {
        return;
    }
    Asio::post(reactor_.context(), [weak = std::weak_ptr(state_)] {
        if (const auto state = weak.lock()) {
            state->isScheduled = false;
            state->call();
        }
    });
}

} // namespace Quon
