/*
 * Runs one function on several threads at once and waits for all of them. `run` publishes the work
 * and a new round number under the mutex, takes part 0 itself, and sleeps until the workers in
 * `serve` have counted `unfinished_` down to 0. That wait is what lets workers use the caller's
 * function by reference.
 */
#include "Platform/Linux/Video/ForkJoin.h"

#include "Base/Processors.h"

#include <algorithm>

namespace Platform {

ForkJoin::ForkJoin(int mostParts) {
    const int parts = std::clamp(Base::usableProcessors(), 1, std::max(mostParts, 1));
    errors_.resize(static_cast<std::size_t>(parts));
    for (int part = 1; part < parts; ++part) {
        workers_.emplace_back([this, part] { serve(part); });
    }
}

ForkJoin::~ForkJoin() {
    {
        const std::scoped_lock lock(mutex_);
        isStopping_ = true;
    }
    started_.notify_all();
    // Joins the workers now. `workers_` is declared first and so destroyed last, when the mutex
    // and conditions they wait on would be gone.
    workers_.clear();
}

void ForkJoin::run(const std::function<void(int part)>& work) {
    if (!workers_.empty()) {
        const std::scoped_lock lock(mutex_);
        work_ = &work;
        unfinished_ = static_cast<int>(workers_.size());
        ++round_;
    }
    started_.notify_all();
    try {
        work(0);
    } catch (...) {
        // Kept for later, since leaving now would destroy `work` while workers still call it.
        errors_.front() = std::current_exception();
    }
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return unfinished_ == 0; });
    work_ = nullptr;
    std::exception_ptr first;
    for (std::exception_ptr& error : errors_) {
        if (error && !first) {
            first = error;
        }
        error = nullptr;
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

std::vector<int> ForkJoin::split(int top, int bottom, int alignment) const {
    std::vector<int> bounds{top};
    const int count = parts();
    for (int part = 1; part < count; ++part) {
        // Ten rows in four parts with alignment 1 are cut at 0, 2, 5, 7 and 10.
        const int bound = top + (bottom - top) * part / count;
        bounds.push_back(std::clamp((bound + alignment / 2) / alignment * alignment, bounds.back(), bottom));
    }
    bounds.push_back(bottom);
    return bounds;
}

void ForkJoin::share(int top, int bottom, int alignment, int fewestToShare,
                     const std::function<void(int part, int first, int end)>& work) {
    if (bottom - top < fewestToShare || workers_.empty()) {
        work(0, top, bottom);
        return;
    }
    const std::vector<int> bounds = split(top, bottom, alignment);
    run([&](int part) {
        const auto index = static_cast<std::size_t>(part);
        work(part, bounds[index], bounds[index + 1]);
    });
}

void ForkJoin::serve(int part) {
    std::uint64_t seen = 0;
    for (;;) {
        std::unique_lock lock(mutex_);
        // Comparing round numbers also catches a round that began before this thread first waited.
        started_.wait(lock, [&] { return isStopping_ || round_ != seen; });
        if (isStopping_) {
            return;
        }
        seen = round_;
        const std::function<void(int)>& work = *work_;
        lock.unlock();
        try {
            work(part);
        } catch (...) {
            // Needs no lock: each part has its own slot, and `run` reads it only after the locked
            // countdown below.
            errors_[static_cast<std::size_t>(part)] = std::current_exception();
        }
        lock.lock();
        if (--unfinished_ == 0) {
            finished_.notify_one();
        }
    }
}

} // namespace Platform
