#include "Quon/Io/Reactor.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

namespace Quon {
namespace {

namespace Asio = boost::asio;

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

Reactor::Reactor() : context_(std::make_unique<Asio::io_context>(1)) {}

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

/// A deadline that moves away, as QUIC's does with every packet, costs no system call: the timer wakes at the former
/// time and goes back to sleep.
struct Timer::State : std::enable_shared_from_this<State> {
    State(Asio::io_context& context, std::function<void()> callback) : timer(context), onExpiry(std::move(callback)) {}

    void arm() {
        if (deadline >= armedFor) {
            return;
        }
        armedFor = deadline;
        timer.expires_at(deadline);
        timer.async_wait([weak = weak_from_this()](boost::system::error_code failure) {
            if (const auto self = weak.lock(); self && !failure) {
                self->wake();
            }
        });
    }

    void wake() {
        armedFor = Time::max();
        if (Clock::now() < deadline) {
            arm();
            return;
        }
        deadline = Time::max();
        onExpiry();
    }

    Asio::steady_timer timer;
    std::function<void()> onExpiry;
    Time deadline = Time::max();
    Time armedFor = Time::max();
};

Timer::Timer(Reactor& reactor, std::function<void()> onExpiry)
    : state_(std::make_shared<State>(reactor.context(), std::move(onExpiry))) {}

Timer::~Timer() {
    cancel();
}

void Timer::setAt(Time deadline) {
    state_->deadline = deadline;
    state_->arm();
}

void Timer::cancel() {
    state_->deadline = Time::max();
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
