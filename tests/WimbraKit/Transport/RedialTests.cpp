/*
 * Checks how RelayGate::redialing repeats a dial until a deadline, and how ReconnectBackoff spaces
 * its delays. The fixture runs on a manual clock, so no test waits in real time: start() wraps a
 * dial so that its attempts note their second in dialSeconds, and values that come too late to be
 * the result land in late. A test advances the executor and then compares the result and the two
 * lists.
 */
#include "WimbraKit/Transport/ReconnectBackoff.h"
#include "WimbraKit/Transport/RelayGate.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using Base::Task;
using RelayGate::DialTimedOut;
using Numbers = std::vector<int>;

struct Refused : std::exception {};

struct Redial : testing::Test {
    /// `dial` gets the number of its attempt.
    Testing::Started<int> start(Base::Duration patience, std::function<Task<int>(int)> dial) {
        // The push comes before the dial, so the size of the list is the number of the attempt,
        // counted from 1, and a dial that throws is recorded too.
        const auto attempt = [this, dial] {
            dialSeconds.push_back(static_cast<int>((executor.now() - began) / 1s));
            return dial(static_cast<int>(dialSeconds.size()));
        };
        return {executor, RelayGate::redialing<int>(
                              began + patience, RelayGate::redialInterval, [this](int value) { late.push_back(value); },
                              attempt)};
    }

    Numbers dialSeconds;
    Numbers late;
    Testing::ManualExecutor executor;
    // Initialised from executor, so it has to stay declared after it.
    const Base::Instant began = executor.now();
};

Task<int> hang(int) {
    co_await Base::sleepFor(1h);
    co_return 0;
}

/// Answers after 3 seconds from the second attempt on; the first hangs, and answers when it is cancelled.
Task<int> answerFirstTooLate(int attempt) {
    try {
        co_await Base::sleepFor(attempt == 1 ? 1h : 3s);
    } catch (const Base::Cancelled&) {
    }
    co_return attempt;
}

TEST_F(Redial, AQuickFailureWaitsOutItsWindowAndIsTheFinalError) {
    auto redial = start(20s, [](int) -> Task<int> {
        co_await Base::sleepFor(1s);
        throw Refused();
    });
    // A window lasts 8 seconds. The third dial starts at 16 and fails at 17, yet its error is held
    // back until the deadline at 20.
    executor.advance(19s);
    EXPECT_FALSE(redial.isDone());
    executor.advance(1s);
    EXPECT_THROW(redial.result(), Refused);
    EXPECT_EQ(dialSeconds, (Numbers{0, 8, 16}));
}

TEST_F(Redial, AHangingDialIsReplacedUntilTheDeadline) {
    auto redial = start(20s, hang);
    executor.advance(20s);
    EXPECT_THROW(redial.result(), DialTimedOut);
    EXPECT_EQ(dialSeconds, (Numbers{0, 8, 16}));
}

TEST_F(Redial, NothingIsDialledAfterTheDeadline) {
    auto redial = start(0s, hang);
    executor.runUntilIdle();
    EXPECT_THROW(redial.result(), DialTimedOut);
    EXPECT_EQ(dialSeconds, Numbers{});
}

TEST_F(Redial, ALateValueIsHandedOverForCleaningUpAndATimelyOneIsNot) {
    auto redial = start(20s, answerFirstTooLate);
    // The first dial is cancelled at 8 and only then answers 1; the second starts at 8 and answers
    // 2 at 11.
    executor.advance(11s);
    EXPECT_EQ(redial.result(), 2);
    executor.advance(1min);
    EXPECT_EQ(late, Numbers{1});
}

TEST_F(Redial, CancellingStopsTheDialAndStartsNoOther) {
    auto redial = start(20s, answerFirstTooLate);
    executor.advance(1s);
    redial.cancel();
    executor.runUntilIdle();
    EXPECT_THROW(redial.result(), Base::Cancelled);
    EXPECT_EQ(late, Numbers{1});
    executor.advance(1min);
    EXPECT_EQ(dialSeconds, Numbers{0});
}

TEST_F(Redial, AValueThatCrossesACancellationIsNotLost) {
    std::optional<Testing::Started<int>> redial;
    redial.emplace(start(20s, [&](int attempt) -> Task<int> {
        // The cancellation is queued first but runs after the dial has given its value, so the
        // caller sees Cancelled and the value has to turn up in late.
        executor.post([&] { redial->cancel(); });
        co_return attempt;
    }));
    executor.runUntilIdle();
    EXPECT_THROW(redial->result(), Base::Cancelled);
    EXPECT_EQ(late, Numbers{1});
}

TEST(ReconnectBackoff, DoublesUpToItsMaximum) {
    // 500 ms doubled five times is 16 s; a sixth doubling would give 32 s and is held at 30.
    // Negative attempts count as 0.
    for (const auto& [attempt, seconds] : {std::pair{-3, 0.5}, {0, 0.5}, {5, 16.0}, {6, 30.0}, {INT_MAX, 30.0}}) {
        EXPECT_EQ(ReconnectBackoff::delay(attempt, 500ms, 30s).count(), seconds) << attempt;
    }
}

} // namespace
} // namespace WimbraKit
