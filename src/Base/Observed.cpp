/*
 * Records which observer reads which observable, and posts a rerun when one changes. While a body
 * runs, currentReader points to its observer, and didRead enters that in the observable's list.
 * didChange empties the list and schedules the readers still alive; they enter themselves again as
 * they rerun, so dependencies follow the latest reads.
 */
#include "Base/Observed.h"

#include <algorithm>

namespace Base {

struct Observer::State : std::enable_shared_from_this<State> {
    State(Executor& executor, std::function<void()> body) : executor(executor), body(std::move(body)) {}

    void run();
    void scheduleRun();

    Executor& executor;
    std::function<void()> body;
    bool isScheduled = false;
};

namespace {

/// The observer whose function is running on this thread, and which therefore depends on whatever is read.
thread_local Observer::State* currentReader = nullptr;

void runAs(Observer::State* reader, const std::function<void()>& body) {
    // Restores the outer reader even if the body throws, so runs can nest; a null reader switches
    // tracking off.
    const Hold restore([outer = std::exchange(currentReader, reader)] { currentReader = outer; });
    body();
}

} // namespace

void Observer::State::run() {
    // Cleared before the body runs, so that a change made during it can post another run.
    isScheduled = false;
    runAs(this, body);
}

void Observer::State::scheduleRun() {
    if (!std::exchange(isScheduled, true)) {
        // A weak pointer, so that a run still waiting when its observer is destroyed does nothing.
        executor.post([weakState = weak_from_this()] {
            if (const auto state = weakState.lock()) {
                state->run();
            }
        });
    }
}

Observer::Observer(Executor& executor, std::function<void()> body)
    : state_(std::make_shared<State>(executor, std::move(body))) {
    state_->run();
}

void Observer::ignoring(const std::function<void()>& body) {
    runAs(nullptr, body);
}

void Observable::didRead() const {
    if (currentReader == nullptr) {
        return;
    }
    std::erase_if(readers_, [](const auto& reader) { return reader.expired(); });
    // A body that reads the same field three times is entered once.
    if (std::none_of(readers_.begin(), readers_.end(),
                     [](const auto& reader) { return reader.lock().get() == currentReader; })) {
        readers_.push_back(currentReader->weak_from_this());
    }
}

void Observable::didChange() {
    for (const auto& weakReader : std::exchange(readers_, {})) {
        if (const auto reader = weakReader.lock()) {
            reader->scheduleRun();
        }
    }
}

} // namespace Base
