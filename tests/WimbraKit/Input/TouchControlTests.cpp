#include "WimbraKit/Input/ExtraKeys.h"
#include "WimbraKit/Input/HeldKeyRepeat.h"
#include "WimbraKit/Input/MouseHandlerOwnership.h"

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

TEST(ExtraKeys, TheBarHasItsKeysInOrderWithTheirUsages) {
    std::string bar;
    for (const ExtraKeys::Slot& slot : ExtraKeys::bar()) {
        const auto* key = std::get_if<ExtraKey>(&slot);
        bar += key ? fmt::format("{}={}{} ", key->symbol(), key->hidUsage(), key->repeats() ? "*" : "")
                   : fmt::format("[{}] ", static_cast<int>(std::get<Modifiers>(slot)));
    }
    EXPECT_EQ(bar, "esc=41 tab=43 [2] [4] [1] [8] ←=80* ↑=82* ↓=81* →=79* ⌦=76* home=74 end=77 pg up=75 pg dn=78 "
                   "F1=58 F2=59 F3=60 F4=61 F5=62 F6=63 F7=64 F8=65 F9=66 F10=67 F11=68 F12=69 ");
    EXPECT_EQ(ExtraKey::function(0).hidUsage(), 58);
    EXPECT_EQ(ExtraKey::function(0).symbol(), "F0");
}

class HeldKey : public testing::Test {
protected:
    using Effects = HeldKeyRepeat::Effects;
    using enum HeldKeyRepeat::Effect::Kind;

    static constexpr std::uint16_t key = 80;
    static constexpr std::uint16_t other = 81;
    static constexpr Base::Instant now{100s};

    void SetUp() override {
        ASSERT_EQ(waiting.hold(key), (Effects{{schedule, key}}));
        repeating = waiting;
        ASSERT_EQ(repeating.delayElapsed(key), Effects{{begin}});
    }

    HeldKeyRepeat waiting;
    HeldKeyRepeat repeating;
};

TEST_F(HeldKey, AQuickTapPressesOnceWhetherOrNotTheTouchEndedFirst) {
    EXPECT_EQ(HeldKeyRepeat(waiting).tap(key, now), (Effects{{cancel}, {press, key}}));

    EXPECT_EQ(waiting.letGo(key, now), Effects{{cancel}});
    EXPECT_EQ(waiting.delayElapsed(key), Effects{});
    EXPECT_EQ(waiting.tap(key, now), (Effects{{press, key}}));
}

TEST_F(HeldKey, TheTapThatEndsARepeatIsSwallowedOnce) {
    EXPECT_EQ(HeldKeyRepeat(repeating).tap(key, now), (Effects{{cancel}, {end}}));

    EXPECT_EQ(repeating.letGo(key, now), (Effects{{cancel}, {end}}));
    EXPECT_FALSE(repeating.isHolding());
    EXPECT_EQ(HeldKeyRepeat(repeating).tap(key, now + 500ms), (Effects{{press, key}}));
    EXPECT_EQ(repeating.tap(other, now), (Effects{{press, other}}));

    HeldKeyRepeat touchedAgain = repeating;
    (void)touchedAgain.hold(key);
    EXPECT_EQ(touchedAgain.tap(key, now), (Effects{{cancel}, {press, key}}));

    EXPECT_EQ(repeating.tap(key, now + 490ms), Effects{});
    EXPECT_EQ(repeating.tap(key, now + 490ms), (Effects{{press, key}}));
}

TEST_F(HeldKey, AnotherKeyDoesNotDisturbTheHeldOne) {
    for (HeldKeyRepeat* held : {&waiting, &repeating}) {
        EXPECT_EQ(held->hold(other), Effects{});
        EXPECT_EQ(held->delayElapsed(other), Effects{});
        EXPECT_EQ(held->letGo(other, now), Effects{});
        EXPECT_EQ(held->tap(other, now), (Effects{{press, other}}));
    }
    EXPECT_EQ(HeldKeyRepeat(repeating).forget(), Effects{{cancel}});
    EXPECT_EQ(waiting.stop(), Effects{{cancel}});
    EXPECT_EQ(repeating.stop(), (Effects{{cancel}, {end}}));
    EXPECT_EQ(repeating.stop(), Effects{});
    EXPECT_EQ(repeating.forget(), Effects{});
}

TEST(MouseHandlerOwnership, FollowsTheLatestHandlerUnlessOneHoldsALock) {
    // Each step is + start, - stop, ! lock or ? unlock, and a handler. After it comes the owner, "." for none.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"+A+B!A+C-A", "ABAAC"},       {"+A+B+C!A!B-B", "ABCABA"}, {"+A!B-B", "AAA"},
        {"+A+B+A-A-B", "ABBB."},       {"+A+B!A?A+C", "ABAAC"},    {"+A!A-A+A+B", "AA.AB"},
        {"+A+B+C!B!A!C-C", "ABCBACB"},
    };
    for (const auto& [steps, expected] : cases) {
        MouseHandlerOwnership<char> ownership;
        std::string owners;
        for (std::size_t index = 0; index < steps.size(); index += 2) {
            const char handler = steps[index + 1];
            switch (steps[index]) {
            case '+': ownership.start(handler); break;
            case '-': ownership.stop(handler); break;
            default: ownership.setLocked(handler, steps[index] == '!');
            }
            owners += ownership.owner().value_or('.');
        }
        EXPECT_EQ(owners, expected) << steps;
    }
}

} // namespace
} // namespace WimbraKit
