/*
 * Exercises tasks, streams, the event loop and observers, mostly on a ManualExecutor, where queued
 * work runs when the test calls runUntilIdle and time passes when it calls advance. The tests that
 * involve threads pair an EventLoop on the test's own thread with an EventThread, and
 * Testing::await turns the loop until the future it is given settles. Tasks report their progress
 * through locals captured by reference, so those locals have to outlive them.
 */
#include "Base/AsyncStream.h"
#include "Base/Future.h"
#include "Base/Observed.h"
#include "Base/TaskScope.h"
#include "support/Await.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

namespace Base {
namespace {

using Testing::ManualExecutor;

TEST(Task, NeverStartsInlineNorAfterBeingCancelled) {
    ManualExecutor executor;
    int runs = 0;
    const auto count = [&]() -> Task<> {
        ++runs;
        co_return;
    };
    const TaskHandle kept = spawn(executor, count);
    // Cancelled before the executor has had a turn, so of the two bodies queued here one runs, and
    // the count ends at 1.
    spawn(executor, count).cancel();
    EXPECT_EQ(runs, 0);
    executor.runUntilIdle();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(kept.isActive());
}

TEST(Task, SleepsExactlyAndPassesResultsAndFailuresUp) {
    ManualExecutor executor;
    const auto halve = [](int number) -> Task<int> {
        co_await sleepFor(30s);
        if (number % 2 != 0) {
            throw std::domain_error("odd");
        }
        co_return number / 2;
    };
    const auto quarter = [&](int number) -> Task<int> { co_return co_await halve(co_await halve(number)); };
    // 12 becomes 6 and then 3 after two sleeps of 30 s. 6 becomes 3, which is odd, so the second
    // halving throws, also at 60 s.
    Testing::Started even(executor, quarter(12));
    Testing::Started odd(executor, quarter(6));
    // One nanosecond short of both sleeps, which catches a timer that rounds its due time down.
    executor.advance(60s - 1ns);
    EXPECT_FALSE(even.isDone());
    executor.advance(1ns);
    EXPECT_EQ(even.result(), 3);
    EXPECT_THROW(odd.result(), std::domain_error);
}

TEST(Task, RunsNoMoreOfADestroyedOwnersCodeEvenIfItsValueHadArrived) {
    ManualExecutor executor;
    const Future<int> future;
    bool hasResumed = false;
    auto scope = std::make_unique<TaskScope>(executor);
    scope->spawn([&]() -> Task<> {
        co_await future.value();
        hasResumed = true;
    });
    executor.runUntilIdle();
    future.resolve(1);
    // The value is there before the scope goes, but the executor has not run in between, so the
    // resumption can at most be queued. Destroying the scope must take it back.
    scope.reset();
    executor.runUntilIdle();
    EXPECT_FALSE(hasResumed);
}

TEST(Task, CanDropItsOwnHandle) {
    ManualExecutor executor;
    std::string trace;
    TaskHandle handle;
    // Forty characters do not fit the small-string buffer of the usual standard libraries, so the
    // closure owns heap memory, and reading it after it was freed would be noticed.
    handle = spawn(executor, [&, word = std::string(40, 'x')]() -> Task<> {
        const Hold unwinding([&] { trace += " unwound"; });
        // Drops the last handle from inside the running body. The closure must live on until the
        // next suspension, which the read of word checks. The sleep then does not return, and
        // unwinding adds the second half of the trace.
        handle = {};
        trace += word.substr(0, 1);
        co_await sleepFor(1h);
        trace += " woke";
    });
    executor.runUntilIdle();
    EXPECT_EQ(trace, "x unwound");
}

TEST(Task, CancellingFromAnotherThreadRacesCleanlyWithItsWakeUp) {
    EventLoop loop;
    EventThread worker("worker");
    for (int round = 0; round < 2000; ++round) {
        const AsyncStream<int> stream;
        std::atomic<bool> isOnWorker = true;
        TaskHandle handle = spawn(worker, [&, stream]() -> Task<> {
            // Runs when the coroutine's frame is torn down, and so records on which thread that
            // happened.
            const Hold check([&] { isOnWorker = worker.isCurrent(); });
            while (co_await stream.next()) {
                co_await sleepFor(1us);
            }
        });
        stream.push(round);
        std::this_thread::sleep_for(round % 100 * 1us); // Moves the cancellation across the task's steps.
        handle.cancel();
        // Waits for the task's end before the round's locals go out of scope, as the task still
        // writes to isOnWorker while it unwinds.
        Testing::await(loop, handle.finished());
        ASSERT_TRUE(isOnWorker);
    }
}

TEST(Task, AFailureNobodyAwaitsIsLogged) {
    ManualExecutor executor;
    const Testing::CapturedLog log;
    const TaskHandle handle = spawn(executor, []() -> Task<> {
        co_await yield();
        throw std::runtime_error("disk full");
    });
    executor.runUntilIdle();
    EXPECT_TRUE(log.contains("disk full"));
}

TEST(Task, RunOnBringsBackValuesAndFailures) {
    EventLoop loop;
    EventThread worker("worker");
    // A unique_ptr cannot be copied, so this also shows that the result is moved all the way back.
    EXPECT_TRUE(*Testing::await(loop, runOn(worker, [&] { return std::make_unique<bool>(worker.isCurrent()); })));
    EXPECT_THROW(Testing::await(loop, runOn(worker, [] { throw std::range_error("no"); })), std::range_error);
}

TEST(AsyncStream, KeepsTheNewestAndFailsOnlyAfterThem) {
    ManualExecutor executor;
    // There is room for two, so pushing 3 drops 1. The error waits behind 2 and 3, and a push
    // after the finish is refused.
    const AsyncStream<int> stream(2);
    for (const int value : {1, 2, 3}) {
        stream.push(value);
    }
    stream.finish(std::make_exception_ptr(std::range_error("lost")));
    EXPECT_FALSE(stream.push(4));
    EXPECT_EQ(Testing::await(executor, stream.next()), 2);
    EXPECT_EQ(Testing::await(executor, stream.next()), 3);
    EXPECT_THROW(Testing::await(executor, stream.next()), std::range_error);
}

TEST(EventLoop, ReleasedTimersDoNotFireAndBusyJobsDoNotStarveTheRest) {
    EventLoop loop;
    std::string trace;
    const TaskHandle busy = spawn(loop, []() -> Task<> {
        while (true) {
            co_await yield();
        }
    });
    const Instant start = loop.now();
    const Hold late = loop.postAt(start + 20ms, [&] { trace += "late"; });
    const Hold early = loop.postAt(start + 10ms, [&] { trace += "early "; });
    // Due first, but let go of before the loop has run, so it must leave no trace. The other two
    // are posted in reverse order and must fire by due time.
    loop.postAt(start + 5ms, [&] { trace += "released "; }).release();
    ASSERT_TRUE(loop.runUntil([&] { return trace.ends_with("late"); }));
    EXPECT_EQ(trace, "early late");
}

TEST(Observer, RerunsOnceAfterRealChangesOfWhatItRead) {
    ManualExecutor executor;
    Observed<bool> showsName;
    Observed<std::string> name{"a"};
    std::vector<std::string> shown;
    Observer observer(executor, [&] { shown.push_back(*showsName ? *name : "-"); });

    name = "b"; // Not read yet.
    showsName = false;
    executor.runUntilIdle();
    showsName = true;
    // Two changes before the executor's next turn give one rerun, which sees both and shows "c".
    name = "c";
    executor.runUntilIdle();
    name = "d";
    executor.runUntilIdle();
    name = "e";
    // The change to "e" has been made, but the observer goes before the executor runs, so it is
    // not shown.
    observer = {};
    executor.runUntilIdle();
    EXPECT_EQ(shown, (std::vector<std::string>{"-", "c", "d"}));
}

} // namespace
} // namespace Base
