#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Platform {

/// Splits one piece of work into parts that run at the same time, and returns once all are done. The calling thread
/// takes the first part itself, so the work stays within its stage and a single part costs no waking.
///
/// Owned by one stage and run from one thread at a time.
class ForkJoin {
public:
    /// At most `mostParts` parts, and no more than the processor has cores.
    explicit ForkJoin(int mostParts);
    ~ForkJoin();

    ForkJoin(const ForkJoin&) = delete;
    ForkJoin& operator=(const ForkJoin&) = delete;

    [[nodiscard]] int parts() const { return static_cast<int>(workers_.size()) + 1; }

    /// Calls `work` with each part's number, from 0 up to `parts()`, and rethrows the first part's exception.
    void run(const std::function<void(int part)>& work);

    /// The rows from `top` up to `bottom`, cut into `parts()` runs that start at multiples of `alignment`.
    /// Part `part` takes the answer's rows `part` up to `part + 1`; a part may get none.
    [[nodiscard]] std::vector<int> split(int top, int bottom, int alignment) const;

    /// Calls `work` with each part's number and its run of the rows from `top` up to `bottom`, as `split` cuts them.
    /// Fewer than `fewestToShare` rows are not worth waking a thread for: the caller's thread takes them all at once.
    void share(int top, int bottom, int alignment, int fewestToShare,
               const std::function<void(int part, int first, int end)>& work);

private:
    void serve(int part);

    std::vector<std::jthread> workers_;
    std::mutex mutex_;
    std::condition_variable started_;
    std::condition_variable finished_;
    /// Counts the calls to `run`; a worker that has seen the current one waits for the next.
    std::uint64_t round_ = 0;
    int unfinished_ = 0;
    bool isStopping_ = false;
    const std::function<void(int)>* work_ = nullptr;
    std::vector<std::exception_ptr> errors_;
};

} // namespace Platform
