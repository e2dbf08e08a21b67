#include "Platform/Linux/Sound/HeldBackSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace Platform {
namespace {

constexpr Base::Duration fragment = 10ms;

/// Chunks of one fragment each, and how long each comes after the one before.
struct Arrivals {
    std::vector<Base::Duration> waits;

    Arrivals& atPace(int count, Base::Duration jitter = {}) {
        for (int index = 0; index < count; ++index) {
            waits.push_back(fragment + (index % 2 == 0 ? jitter : -jitter));
        }
        return *this;
    }
    Arrivals& atOnce(int count, Base::Duration after) {
        waits.push_back(after);
        waits.insert(waits.end(), count - 1, 0us);
        return *this;
    }
};

/// Which of the chunks are too late, by number.
std::vector<int> tooLate(const Arrivals& arrivals) {
    HeldBackSound heldBack;
    Base::Uptime arrival;
    std::vector<int> found;
    for (int index = 0; index < static_cast<int>(arrivals.waits.size()); ++index) {
        arrival += arrivals.waits[index];
        if (heldBack.isTooLate(fragment, arrival)) {
            found.push_back(index);
        }
    }
    return found;
}

std::vector<int> range(int first, int end) {
    std::vector<int> numbers;
    for (int number = first; number < end; ++number) {
        numbers.push_back(number);
    }
    return numbers;
}

// Held back for half a second, the sound comes all at once: the first of it cannot be told from sound after a pause,
// and of the rest only the newest 30 ms go on, so that the capture plays on from now.
TEST(HeldBackSound, OfWhatComesAllAtOnceOnlyTheNewestGoesOn) {
    const auto arrivals = Arrivals().atPace(20).atOnce(50, 500ms).atPace(20);
    EXPECT_EQ(tooLate(arrivals), range(21, 66));
    // Twice in a row.
    std::vector<int> twice = range(6, 31);
    std::ranges::copy(range(36, 61), std::back_inserter(twice));
    EXPECT_EQ(tooLate(Arrivals().atPace(5).atOnce(30, 300ms).atOnce(30, 300ms)), twice);
}

TEST(HeldBackSound, SoundThatKeepsPaceIsAllHandedOn) {
    const std::vector<std::pair<const char*, Arrivals>> cases = {
        {"a jittery pace", Arrivals().atPace(200, 4ms)},
        // A server that hands over its quantum of 2,048 samples at a time, in fragments, and our thread kept waiting.
        {"whole quanta", Arrivals().atOnce(4, 0ms).atOnce(4, 43ms).atOnce(4, 43ms).atOnce(4, 43ms).atOnce(8, 86ms)},
        // What comes after a pause plays from then on, also when the server's first quantum brings two fragments.
        {"after a pause", Arrivals().atPace(20).atPace(1).atOnce(1, 500ms).atPace(50, 3ms)},
        {"the first of a new recording", Arrivals().atOnce(10, 0ms).atPace(20)},
    };
    for (const auto& [name, arrivals] : cases) {
        EXPECT_EQ(tooLate(arrivals), std::vector<int>()) << name;
    }
}

// A device whose clock runs 1 % fast brings a little more than the wall clock's pace, for good.
TEST(HeldBackSound, ADeviceThatRunsFastLosesNothing) {
    HeldBackSound heldBack;
    Base::Uptime arrival;
    int late = 0;
    for (int index = 0; index < 10'000; ++index) {
        arrival += 9'900us;
        late += heldBack.isTooLate(fragment, arrival) ? 1 : 0;
    }
    EXPECT_EQ(late, 0);
}

} // namespace
} // namespace Platform
