/*
 * Tests what surrounds the picture of a running session: the figures of the readout, warnings
 * about a slow or silent connection, the movable strip, display names, fold layout and the gesture
 * guide. Most tests run a table of inputs through one function and aim at the values just before
 * and after a limit. The notice and the guide keep state, so their steps must run in the order
 * written. The readout tests change the environment of the process, which their fixture restores.
 */
#include "WimbraKit/Presentation/DisplayTexts.h"
#include "WimbraKit/Presentation/FoldLayout.h"
#include "WimbraKit/Presentation/GestureGuide.h"
#include "WimbraKit/Presentation/LatencyReadout.h"
#include "WimbraKit/Presentation/SessionStrip.h"
#include "WimbraKit/Presentation/SlowConnectionNotice.h"
#include "WimbraKit/Presentation/StripPlacement.h"
#include "WimbraKit/Session/SessionSilence.h"
#include "support/FakeUserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace WimbraKit {
namespace {

using Base::Point;
using Base::Rect;
using Base::Size;

/// Puts the locale of the environment aside for the test.
class Readout : public testing::Test {
protected:
    using R = LatencyReadout;

    Readout() { useLocale("C.UTF-8"); }
    // Runs after a failed expectation too, so a locale set inside a test does not reach the next
    // one.
    ~Readout() override { useLocale(former_.c_str()); }

    static void useLocale(const char* name) { setenv("LC_ALL", name, 1); }

private:
    // This initialiser runs before the body of the constructor, so it reads the environment while
    // LC_ALL is still untouched.
    std::string former_ = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
};

// The unit or the precision changes according to the rounded value, not the raw one. 999.4 gives
// "999 ms", but 999.5 would round to four digits and becomes "1.0 s"; likewise 99.95 turns into
// "100 Mbps" without a decimal. Larger values stop at a cap. Halves round away from zero, and a
// value that rounds to zero loses its sign, so a drift of -0.3 is "0 ms" while -0.5 shows a minus.
TEST_F(Readout, FormatsEachFigureWithinItsWidth) {
    struct Row {
        std::string (*format)(R::Figure);
        std::vector<std::pair<double, std::string_view>> cases;
    };
    const Row rows[] = {
        {R::millis, {{-5, "0 ms"}, {42, "42 ms"}, {999.4, "999 ms"}, {999.5, "1.0 s"}, {250'000, "99.9 s"}}},
        {R::drift, {{-0.3, "0 ms"}, {12, "+12 ms"}, {-12.6, "\u221213 ms"}, {-0.5, "\u22121 ms"}, {1200, "+1.2 s"}}},
        {R::frames, {{-1, "0 fps"}, {59.5, "60 fps"}, {1200, "999 fps"}}},
        {R::perSecond, {{2.5, "3/s"}, {1e300, "999/s"}}},
        {R::megabits,
         {{-0.0, "0.0 Mbps"}, {12.3, "12.3 Mbps"}, {99.94, "99.9 Mbps"}, {99.95, "100 Mbps"}, {5000, "999 Mbps"}}},
        {R::percent, {{-1, "0.0%"}, {2.5, "2.5%"}, {99.95, "100%"}, {150, "100%"}}},
        {R::chipNumber, {{-3, "0"}, {87, "87"}, {999.4, "999"}, {999.5, "999+"}}},
        {R::chipMillis, {{42, "42 ms"}, {1e300, "999+ ms"}}},
    };
    for (const auto& [format, cases] : rows) {
        for (const auto& [value, text] : cases) {
            EXPECT_EQ(format(value), text) << value;
        }
        // Infinity counts as unknown and is not cut to the cap, unlike a finite 1e300.
        for (const R::Figure unknown : {R::Figure(), R::Figure(NAN), R::Figure(INFINITY), R::Figure(-INFINITY)}) {
            EXPECT_EQ(format(unknown), "\u2014");
        }
    }
}

TEST_F(Readout, FollowsTheLocalesDecimalSeparator) {
    EXPECT_EQ(R::millis(999.5), "1.0 s");
    // Switching in the middle of a test shows that the locale is looked up again and not kept from
    // the first call.
    useLocale("de_DE.UTF-8");
    EXPECT_EQ(R::millis(999.5), "1,0 s");
}

TEST_F(Readout, EasesEveryFigureAndLandsOnASteadyValue) {
    // Gives all nine figures the same value, so a figure left out of the easing makes the
    // comparison fail.
    const auto all = [](R::Figure x) { return R{x, x, x, x, x, x, x, x, x}; };
    // A step covers 0.4 of the distance: 100 + 0.4 * 10 = 104. From 109.96 that would give
    // 109.976, but so close to the target it lands on 110. Without a finite old value the new one
    // is taken at once, and a missing new value clears the figure at once.
    const std::array<R::Figure, 3> cases[] = {
        {100, 110, 104}, {109.96, 110, 110}, {std::nullopt, 7, 7}, {7, std::nullopt, std::nullopt},
        {NAN, 7, 7},     {INFINITY, 7, 7},
    };
    for (const auto& [old, next, expected] : cases) {
        EXPECT_EQ(all(old).eased(all(next)), all(expected)) << old.value_or(-1);
    }
}

TEST(SessionChrome, LimitsAreExceededNotReached) {
    // The flag selects the limit: five seconds when true, twenty when false. One nanosecond more
    // is enough to exceed either.
    EXPECT_FALSE(SessionSilence::isLost(5s, true));
    EXPECT_TRUE(SessionSilence::isLost(5s + 1ns, true));
    EXPECT_FALSE(SessionSilence::isLost(20s, false));
    EXPECT_TRUE(SessionSilence::isLost(20s + 1ns, false));

    EXPECT_FALSE(SessionStrip::confirmsDisconnect(false, 10s));
    EXPECT_TRUE(SessionStrip::confirmsDisconnect(false, 10s + 1ns));
    EXPECT_TRUE(SessionStrip::confirmsDisconnect(true, 0s));

    EXPECT_FALSE(SessionStrip::isSlow(80, 0));
    EXPECT_TRUE(SessionStrip::isSlow(80.1, 0));
    EXPECT_FALSE(SessionStrip::isSlow(std::nullopt, 0));
    // A second argument above zero is enough by itself, even with a first figure far below 80.
    EXPECT_TRUE(SessionStrip::isSlow(10, 1));
}

// A spell is an unbroken run of slow updates. It can show the notice when it begins, and the next
// showing must be at least a minute after the last one began.
TEST(SlowConnectionNotice, ShowsOncePerSpellAndRestsForAMinute) {
    SlowConnectionNotice notice;
    const auto shownAfter = [&](Base::Duration time, bool isSlow, bool isStreaming = true) {
        notice.update(isSlow, isStreaming, Base::Instant(time));
        return notice.isShown();
    };
    EXPECT_TRUE(shownAfter(0s, true));
    EXPECT_TRUE(shownAfter(1s, true));
    EXPECT_FALSE(shownAfter(2s, false));
    // This spell starts 59 seconds after the first showing, too early to be shown. The next update
    // ends it, so that a new spell can start at exactly 60 seconds, which is late enough.
    EXPECT_FALSE(shownAfter(59s, true));
    EXPECT_FALSE(shownAfter(59s, false));
    EXPECT_TRUE(shownAfter(60s, true));
    notice.hide();
    // Hiding does not end the spell, so continued slowness does not bring the notice back.
    EXPECT_FALSE(shownAfter(61s, true));

    // An update without streaming clears the spell and the quiet period together.
    EXPECT_FALSE(shownAfter(62s, true, false));
    EXPECT_TRUE(shownAfter(63s, true)) << "a new stream has no quiet period";
    notice.hide();
    EXPECT_FALSE(shownAfter(200s, true)) << "still the same spell";
}

TEST(StripPlacement, SnapsToTheNearestEdge) {
    using enum StripEdge;
    // The fraction runs down the side edges and across the top and bottom. Ties go to a side edge:
    // {100, 100} is as near to the top as to leading, and the centre is equally far from all four.
    // A point off the screen has its fraction held at 0.
    const std::pair<Point, StripPlacement::Position> cases[] = {
        {{100, 100}, {leading, 0.1}}, {{500, 500}, {leading, 0.5}}, {{900, 900}, {trailing, 0.9}},
        {{250, 10}, {top, 0.25}},     {{750, 990}, {bottom, 0.75}}, {{-50, -20}, {leading, 0}},
    };
    for (const auto& [point, position] : cases) {
        EXPECT_EQ(StripPlacement::snap(point, {1000, 1000}), position) << point.x;
        // The raw value must lead back to the same edge; the lookup respects case, as "Top" shows
        // below.
        EXPECT_EQ(stripEdge(rawValue(position.edge)), position.edge);
    }
    EXPECT_EQ(stripEdge("Top"), std::nullopt);
    // An edge of length zero has no meaningful fraction, so the middle is used instead of dividing
    // by zero.
    EXPECT_EQ(StripPlacement::fraction({5, 5}, leading, {100, 0}), 0.5);

    // The side is chosen from 600 wide and 560 high on; one less in either falls back to the
    // bottom.
    EXPECT_EQ(StripPlacement::defaultEdge({600, 560}), leading);
    EXPECT_EQ(StripPlacement::defaultEdge({599, 1000}), bottom);
    EXPECT_EQ(StripPlacement::defaultEdge({1000, 559}), bottom);
}

TEST(StripPlacement, KeepsClearOfTheCornersOfItsOwnEdge) {
    using enum StripEdge;
    constexpr Size screen{800, 1000};
    constexpr Size item{40, 100};
    // Half the item is 50, so y = 94 leaves 44 free at the end of the edge even with square
    // corners and no margin. As a fraction of 1000 that is the 0.094 below.
    EXPECT_EQ(StripPlacement::center(leading, 0, item, screen, StripCorners::zero, 0), (Point{20, 94}));
    EXPECT_EQ(StripPlacement::center(leading, 1, item, screen, StripCorners::zero, 0), (Point{20, 906}));
    EXPECT_EQ(StripPlacement::clampedFraction(leading, 0, item, screen, StripCorners::zero, 0), 0.094);

    // The eight numbers all differ, so a wrong corner or axis shows up in the result. Leading at 0
    // uses the height of its first corner, 52 + 10 + 50 = 112, while top at 0 uses the width, 51 +
    // 10 + 20 = 81. At 1 the far corner counts: 1000 - 56 - 10 - 50 = 884.
    constexpr StripCorners corners{{51, 52}, {53, 54}, {55, 56}, {57, 58}};
    const std::tuple<StripEdge, double, Point> cases[] = {
        {leading, 0, {30, 112}},   {leading, 1, {30, 884}}, {trailing, 0, {770, 114}},
        {trailing, 1, {770, 882}}, {top, 0, {81, 60}},      {top, 1, {717, 60}},
        {bottom, 0, {85, 940}},    {bottom, 1, {713, 940}}, {top, 0.25, {200, 60}},
    };
    for (const auto& [edge, fraction, center] : cases) {
        EXPECT_EQ(StripPlacement::center(edge, fraction, item, screen, corners, 10), center) << rawValue(edge);
    }
    // The lowest centre would be 52 + 10 + 450 = 512 and the highest 1000 - 56 - 10 - 450 = 484.
    // The limits cross, so the item goes midway, at 498.
    EXPECT_EQ(StripPlacement::center(leading, 1, {40, 900}, screen, corners, 10), (Point{30, 498})) << "too long";

    EXPECT_EQ(StripPlacement::clamp({-5, 2000}, item, screen, 10), (Point{30, 940}));
    // 790 with a margin of 10 on both sides does not fit into 800, so the item is centred across;
    // the height is unaffected.
    EXPECT_EQ(StripPlacement::clamp({0, 300}, {790, 100}, screen, 10), (Point{400, 300}));
}

TEST(DisplayTexts, SpellOutWhatAScreenReaderWouldMangle) {
    const DisplayInfo display{.pixelWidth = 2560, .pixelHeight = 1440};
    EXPECT_EQ(resolutionText(display), "2560\u00D71440");
    EXPECT_EQ(spokenResolution(display), "2560 by 1440");

    // Inch marks of several kinds, with or without a blank or hyphen, become "inch", and runs of
    // blanks shrink to one. "display" is added unless the name already ends in it in any case. The
    // braces show that a name is not taken for a format string.
    const std::pair<std::string, std::string_view> names[] = {
        {"27″ Studio", "27 inch Studio display"},
        {"24\" or 27 ”", "24 inch or 27 inch display"},
        {" Built-in  13-inch DISPLAY ", "Built-in 13 inch DISPLAY"},
        {"{}", "{} display"},
    };
    for (const auto& [name, spoken] : names) {
        EXPECT_EQ(spokenName({.name = name}), spoken);
    }
}

TEST(FoldLayout, DividesTheScreenAtAnActiveHinge) {
    using enum FoldPosture;
    constexpr Rect screen{10, 20, 600, 400};
    struct Case {
        std::optional<Rect> hinge;
        bool isActive;
        FoldPosture posture;
        // Unless the hinge divides the screen, the video has all of it and there are no separate
        // controls.
        Rect video = screen;
        std::optional<Rect> controls = {};
    };
    // The screen spans x from 10 to 610 and y from 20 to 420. A hinge at x 300 to 320 leaves 290
    // on both sides, and the video takes the left; at 210 it takes the wider right side. A level
    // hinge puts the video above and the controls below. A hinge that misses the screen, covers it
    // or leaves nothing on one side does not divide it.
    const Case cases[] = {
        {std::nullopt, true, none},
        {Rect{700, 20, 20, 400}, true, none},
        {Rect{300, 20, 20, 400}, false, flat},
        {Rect{300, 20, 20, 400}, true, book, {10, 20, 290, 400}},
        {Rect{210, 20, 0, 400}, true, book, {210, 20, 400, 400}},
        {Rect{0, 0, 700, 700}, true, none},
        {Rect{10, 200, 600, 20}, true, tabletop, {10, 20, 600, 180}, Rect{10, 220, 600, 200}},
        {Rect{10, 20, 600, 20}, true, none},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(&each - cases);
        const FoldLayout layout(screen, each.hinge, each.isActive);
        EXPECT_EQ(layout.posture(), each.posture);
        EXPECT_EQ(layout.video(), each.video);
        EXPECT_EQ(layout.controls(), each.controls);
        // The space from the hinge's end at 220 down to 270 is exactly the 50 asked for, so the
        // controls stay as they were.
        EXPECT_EQ(layout.controls(270, 50), each.controls);
        EXPECT_EQ(layout.prefersRegularWidth(), each.posture == flat);
    }
    EXPECT_FALSE(FoldLayout({0, 0, 599, 400}, Rect{300, 0, 20, 400}, false).prefersRegularWidth());

    const FoldLayout laptop(screen, Rect{10, 200, 600, 20}, true);
    // Down to 250 there are 30 left below the hinge, less than 50, so the controls move up to end
    // at 250. At 50 the top of the screen cuts them to 30, and at 0 nothing remains.
    EXPECT_EQ(laptop.controls(250, 50), (Rect{10, 200, 600, 50}));
    EXPECT_EQ(laptop.controls(50, 50), (Rect{10, 20, 600, 30}));
    EXPECT_EQ(laptop.controls(0, 50), (Rect{10, 20, 600, 0}));
}

TEST(GestureGuide, OpensByItselfOnceAndOnlyOnATouchDevice) {
    using enum OnboardingFlow::Platform;
    Testing::FakeUserDefaults defaults;
    const GestureGuideOnce once{defaults};
    GestureGuide::State guide;
    EXPECT_FALSE(guide.sessionStarted(macos, once));
    guide.reopen();
    EXPECT_FALSE(guide.sessionStarted(ios, once)) << "it is open already";
    // A start that did not open the guide must not use up its one showing.
    EXPECT_FALSE(once.wasShown());
    guide.close();

    EXPECT_TRUE(guide.sessionStarted(ipados, once));
    EXPECT_EQ(guide.origin(), GestureGuide::Origin::firstSession);
    EXPECT_EQ(defaults.get<bool>("gestureGuide.shown"), true);
    guide.close();
    EXPECT_FALSE(guide.sessionStarted(ipados, once));
    guide.reopen();
    EXPECT_EQ(guide.origin(), GestureGuide::Origin::reopened);
}

TEST(GestureGuide, PagesStopAtTheStartAndCloseAtTheEnd) {
    GestureGuide::State guide;
    guide.reopen();
    std::string numbers;
    // Back on the first page stays there, and advancing from page 6 closes the guide. The last two
    // moves find it closed and change nothing, which gives the three dots.
    for (const char move : std::string_view("<>><>>>>><>")) {
        move == '>' ? guide.advance() : guide.back();
        numbers += guide.isPresented() ? std::to_string(number(*guide.page())) : ".";
    }
    EXPECT_EQ(numbers, "12323456...");
    EXPECT_EQ(guide, GestureGuide::State());
}

} // namespace
} // namespace WimbraKit
