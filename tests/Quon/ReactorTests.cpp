/*
 * Runs timers on a real Reactor and clock, checking the order of rings, cancelling from inside a
 * callback, and how many handlers the io_context runs when a deadline is postponed.
 */
#include "Quon/Io/Reactor.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace Quon {
namespace {

TEST(Timers, RingInTheOrderOfTheirDeadlinesAndMayEndThemselvesAndOthers) {
    Reactor reactor;
    std::vector<int> rung;
    std::optional<Timer> first;
    std::optional<Timer> third;
    first.emplace(reactor, [&] {
        rung.push_back(1);
        first.reset();
        third.reset(); // due as well, in the same round
    });
    Timer second(reactor, [&] { rung.push_back(2); });
    third.emplace(reactor, [&] { rung.push_back(3); });
    Timer cancelled(reactor, [&] { rung.push_back(4); });
    Timer last(reactor, [&] {
        rung.push_back(5);
        reactor.stop();
    });
    const Time now = Clock::now();
    third->setAt(now + 3ms);
    second.setAt(now + 2ms);
    first->setAt(now + 1ms);
    cancelled.setAt(now + 1ms);
    cancelled.cancel();
    last.setAt(now + 30ms);

    // Sleeping past the first three deadlines makes them due together when run() starts, so the
    // order 1, 2 comes from the deadlines alone.
    std::this_thread::sleep_for(5ms);
    reactor.run();
    EXPECT_EQ(rung, (std::vector{1, 2, 5}));
}

TEST(Timers, ADeadlineThatMovesAwayWakesNothingAtTheFormerOne) {
    Reactor reactor;
    int rings = 0;
    Timer timer(reactor, [&] { ++rings; });
    timer.setAfter(10ms);
    reactor.context().poll();
    timer.setAfter(1s);
    reactor.context().poll();
    // run_for returns the number of handlers it ran, so 0 also rules out a wake-up at 10 ms that
    // rings nothing.
    EXPECT_EQ(reactor.context().run_for(100ms), 0U);

    EXPECT_EQ(rings, 0);

    timer.setAfter(1ms);
    reactor.context().run_for(100ms);
    EXPECT_EQ(rings, 1);
}

} // namespace
} // namespace Quon
