#pragma once

#include "Base/Executor.h"
#include "WimbraKit/Pairing/HostPin.h"

#include <functional>
#include <vector>

namespace Cavuno {

/// When to ask the link after the hosts that the browse has lost, for as long as they stay lost: the first question
/// after a random 20 to 120 ms, the next 5 s later, and from there on twice as long each time up to a minute, each of
/// these waits spread by up to a tenth either way, so that viewers that lost hosts at the same moment do not ask in
/// step. Main thread only.
class LostHostQuestions {
public:
    using Ask = std::function<void(const WimbraKit::HostPin&)>;
    /// A number from 0 up to but not including 1, drawn afresh for each wait.
    using Draw = std::function<double()>;

    static constexpr Base::Duration firstQuestionSoonest = 20ms;
    static constexpr Base::Duration firstQuestionLatest = 120ms;
    static constexpr Base::Duration secondQuestion = 5s;
    static constexpr Base::Duration longestWait = 60s;

    /// Without `draw`, the spread is random.
    LostHostQuestions(Base::Executor& executor, Ask ask, Draw draw = {});

    /// Starts to ask after the host, unless that is already under way.
    void begin(const WimbraKit::HostPin& pin);
    void end(const WimbraKit::HostPin& pin);

private:
    struct Schedule {
        WimbraKit::HostPin pin;
        /// The wait before the next question, before its spread.
        Base::Duration interval;
        Base::Hold next;
    };

    void askLater(Schedule& schedule, Base::Duration wait);

    Base::Executor& executor_;
    const Ask ask_;
    const Draw draw_;
    /// One for each lost host, of which there are no more than paired hosts.
    std::vector<std::unique_ptr<Schedule>> schedules_;
};

} // namespace Cavuno
