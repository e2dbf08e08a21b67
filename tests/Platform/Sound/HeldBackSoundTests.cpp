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

/// Which of the chunks are too late, by number, when each one handed on takes `handling` to deal with.
std::vector<int> tooLate(const Arrivals& arrivals, Base::Duration handling = {}) {
    HeldBackSound heldBack;
    Base::Uptime came;
    Base::Uptime free;
    std::vector<int> found;
    for (int index = 0; index < static_cast<int>(arrivals.waits.size()); ++index) {
        came += arrivals.waits[index];
        // What came while the one before was dealt with is seen only then.
        const Base::Uptime seen = std::max(came, free);
        if (heldBack.isTooLate(fragment, seen)) {
            found.push_back(index);
            continue;
        }
        free = seen + handling;
        heldBack.handedOn(free);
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
// and of the rest only what ends at most 20 ms before it came goes on, so that the capture plays on from now.
TEST(HeldBackSound, OfWhatComesAllAtOnceOnlyTheNewestGoesOn) {
    const auto arrivals = Arrivals().atPace(20).atOnce(50, 500ms).atPace(20);
    EXPECT_EQ(tooLate(arrivals), range(21, 67));
    // Also where dealing with each chunk takes longer than the server takes to hand over the next: the burst is seen
    // 6 ms later, by when one more chunk is too old.
    EXPECT_EQ(tooLate(arrivals, 6ms), range(21, 68));
    // Twice in a row.
    std::vector<int> twice = range(6, 32);
    std::ranges::copy(range(36, 62), std::back_inserter(twice));
    EXPECT_EQ(tooLate(Arrivals().atPace(5).atOnce(30, 300ms).atOnce(30, 300ms)), twice);
    // Where the thread that takes it is kept from running for longer than a chunk plays, part way through: the rest is
    // still held back, and comes 15 ms later.
    EXPECT_EQ(tooLate(Arrivals().atPace(20).atOnce(10, 500ms).atOnce(40, 15ms).atPace(20)), range(21, 69));
}

TEST(HeldBackSound, SoundThatKeepsPaceIsAllHandedOn) {
    const std::vector<std::pair<const char*, Arrivals>> cases = {
        {"a jittery pace", Arrivals().atPace(200, 4ms)},
        // A server that hands over its quantum of 2,048 samples at a time, in fragments, and our thread kept waiting.
        {"whole quanta", Arrivals().atOnce(4, 0ms).atOnce(4, 43ms).atOnce(4, 43ms).atOnce(4, 43ms).atOnce(8, 86ms)},
        // What comes after a pause plays from then on.
        {"after a pause", Arrivals().atPace(20).atOnce(1, 500ms).atPace(50, 3ms)},
        {"the first of a new recording", Arrivals().atOnce(10, 0ms).atPace(20)},
    };
    for (const auto& [name, arrivals] : cases) {
        EXPECT_EQ(tooLate(arrivals), std::vector<int>()) << name;
    }
}

// A device whose clock runs 1 % fast or slow brings a little more or less than the wall clock's pace, for good: nothing
// of it is lost, and of what it brings at once after half a second held back, the newest still goes on.
TEST(HeldBackSound, ADeviceThatRunsFastOrSlowIsFollowed) {
    for (const Base::Duration pace : {9'900us, 10'100us}) {
        Arrivals arrivals;
        arrivals.waits.assign(10'000, pace);
        EXPECT_EQ(tooLate(arrivals), std::vector<int>()) << pace.count();
        arrivals.atOnce(50, 500ms).atPace(10);
        EXPECT_EQ(tooLate(arrivals), range(10'001, 10'047)) << pace.count();
    }
}

} // namespace
} // namespace Platform
