/*
 * Runs one repeating timer for each lost host and calls ask_ whenever it fires. begin adds a
 * schedule and sets its first timer, each firing sets the next, and end removes the schedule
 * together with its timer.
 */
#include "Cavuno/Viewer/LostHostQuestions.h"

#include <algorithm>
#include <random>

namespace Cavuno {
namespace {

LostHostQuestions::Draw randomDraw() {
    return [engine = std::minstd_rand(std::random_device()()),
            uniform = std::uniform_real_distribution<double>(0, 1)]() mutable { return uniform(engine); };
}

Base::Duration spread(Base::Duration shortest, Base::Duration longest, double draw) {
    // A draw of 0.5 between 20 and 120 ms gives 70 ms.
    return shortest + std::chrono::duration_cast<Base::Duration>((longest - shortest) * draw);
}

} // namespace

LostHostQuestions::LostHostQuestions(Base::Executor& executor, Ask ask, Draw draw)
    : executor_(executor), ask_(std::move(ask)), draw_(draw ? std::move(draw) : randomDraw()) {}

void LostHostQuestions::begin(const WimbraKit::HostPin& pin) {
    if (std::ranges::any_of(schedules_, [&](const auto& schedule) { return schedule->pin == pin; })) {
        return;
    }
    // Held by pointer, since the timer keeps a reference to the schedule that must stay good when
    // the vector grows or closes a gap.
    auto& schedule = *schedules_.emplace_back(std::make_unique<Schedule>(Schedule{pin, {}, {}}));
    askLater(schedule, spread(firstQuestionSoonest, firstQuestionLatest, draw_()));
}

void LostHostQuestions::end(const WimbraKit::HostPin& pin) {
    std::erase_if(schedules_, [&](const auto& schedule) { return schedule->pin == pin; });
}

void LostHostQuestions::askLater(Schedule& schedule, Base::Duration wait) {
    // The timer goes with the schedule.
    schedule.next = executor_.postAfter(wait, [this, &schedule] {
        // Zero marks a schedule that has not asked yet. The intervals run 5, 10, 20, 40 and then
        // 60 s.
        schedule.interval =
            schedule.interval == Base::Duration{} ? secondQuestion : std::min(schedule.interval * 2, longestWait);
        // The spread goes into the wait only, so it does not build up in the interval.
        askLater(schedule, spread(schedule.interval * 9 / 10, schedule.interval * 11 / 10, draw_()));
        // Last, since the question may end the schedule.
        ask_(schedule.pin);
    });
}

} // namespace Cavuno
