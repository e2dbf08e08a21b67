#include "support/Await.h"
#include "support/Process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>

#include <array>
#include <fstream>

namespace Testing {
namespace {

enum Outcome { spared, ended, cannotChooseIds, cannotStart };

std::string_view nameOf(Outcome outcome) {
    constexpr std::array<std::string_view, 4> names{"spared", "ended", "cannot choose ids", "cannot start"};
    return names.at(outcome);
}

/// Runs `work` as the first process of a namespace of process ids of its own, where the next id can be chosen.
Outcome withIdsOfItsOwn(Outcome (*work)()) {
    const pid_t helper = ::fork();
    if (helper == 0) {
        if (::unshare(CLONE_NEWPID) != 0) {
            ::_exit(cannotChooseIds);
        }
        const pid_t first = ::fork();
        if (first == 0) {
            ::_exit(work());
        }
        int status = 0;
        ::waitpid(first, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : cannotStart);
    }
    int status = 0;
    ::waitpid(helper, &status, 0);
    return WIFEXITED(status) ? static_cast<Outcome>(WEXITSTATUS(status)) : cannotStart;
}

// Where ids run to 32,768 an id that was let go of is soon another process's, and ending "its" group then ends that
// process's, such as another test's daemon. Here the freed id is given out at once.
TEST(ChildProcess, OneThatEndedLongBeforeItIsDestroyedLeavesTheGroupThatNowHasItsIdAlone) {
    const auto bystanderAfterTheEndedOne = [] {
        std::optional<Process> done(std::in_place, Command{{"true"}});
        done->wait();
        if (!(std::ofstream("/proc/sys/kernel/ns_last_pid") << done->id() - 1)) {
            return cannotChooseIds;
        }
        Process bystander(Command{{"sleep", "30"}});
        done.reset();
        return eventually([&] { return !bystander.isRunning(); }, 2s) ? ended : spared;
    };
    EXPECT_EQ(nameOf(withIdsOfItsOwn(bystanderAfterTheEndedOne)), "spared");
}

} // namespace
} // namespace Testing
