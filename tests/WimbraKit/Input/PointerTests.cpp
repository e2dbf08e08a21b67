#include "WimbraKit/Input/AppKitInput.h"
#include "WimbraKit/Input/InputMapping.h"
#include "WimbraKit/Input/ScrollCoalescer.h"
#include "WimbraKit/Input/TouchScroll.h"
#include "WimbraKit/Presentation/DesktopZoom.h"
#include "WimbraKit/Presentation/Viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace WimbraKit {
namespace {

using Base::Point;
using Base::Rect;
using Base::Size;
using Events = std::vector<ScrollEvent>;

TEST(InputMapping, PlacesThePictureByFitModeAndZoom) {
    const Size view{1000, 1000};
    const Size video{2000, 1000};
    const Viewport fitted;
    EXPECT_EQ(InputMapping::videoRect(view, {video, fitted}), (Rect{0, 250, 1000, 500}));
    EXPECT_EQ(InputMapping::videoRect(view, {video, fitted, FitMode::fill}), (Rect{-500, 0, 2000, 1000}));
    EXPECT_EQ(InputMapping::videoRect(view, {video, fitted, FitMode::actualSize, 4}), (Rect{250, 375, 500, 250}));
    EXPECT_EQ(InputMapping::videoRect(Rect{1100, 0, -1000, 1000}, {video, {2, {10, -20}}}),
              (Rect{-390, -20, 2000, 1000}));
    EXPECT_EQ(InputMapping::videoRect(Size{0, 1000}, {video, fitted}), std::nullopt);
    EXPECT_EQ(InputMapping::videoRect(view, {video, fitted, FitMode::fit, 0}), std::nullopt);

    EXPECT_EQ(InputMapping::normalizedPoint({1000, 750}, view, {video, fitted}), (Point{1, 1}));
    EXPECT_EQ(InputMapping::normalizedPoint({500, 100}, view, {video, fitted}), std::nullopt);
    EXPECT_EQ(InputMapping::viewPoint({0.5, 2}, view, {video, fitted}), (Point{500, 1250}));
}

TEST(InputMapping, CursorsStayOnThePicture) {
    EXPECT_EQ(InputMapping::globalPoint({-0.5, 2}, {0, 0, 1440, 900}), (Point{0, 899}));
    EXPECT_EQ(InputMapping::globalPoint({NAN, INFINITY}, {1440, 0, 1024, 768}), (Point{1440, 767}));
    EXPECT_EQ(InputMapping::globalPoint({-INFINITY, 0.5}, {1440, 0, 1024, 768}), (Point{1440, 384}));
    EXPECT_EQ(InputMapping::movedCursor({0.5, 0.5}, {25, -500}, {0, 0, 200, 100}, 2), (Point{0.75, 0}));
    EXPECT_EQ(InputMapping::movedCursor({0.5, 0.5}, {25, -500}, {0, 0, 0, 100}, 2), (Point{0.5, 0.5}));
}

// A viewer at 1:1 sends x / width for the pixel x. Through the wire's float, that often comes back a little below x.
TEST(InputMapping, EveryPixelOfTheScreenIsHitExactlyFromAViewAtOneToOne) {
    for (const Size screen : {Size{1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}}) {
        DesktopZoom zoom;
        zoom.show(1, screen, screen);
        for (const double left : {0.0, 2560.0}) {
            const Rect bounds{left, 0, screen.width, screen.height};
            const auto hits = [&](Point pixel) {
                const Point sent = *zoom.normalizedPoint(pixel, false);
                const Point hit = InputMapping::globalPoint({float(sent.x), float(sent.y)}, bounds);
                return hit == Point{left + pixel.x, pixel.y};
            };
            int misses = 0;
            for (double x = 0; x < screen.width; ++x) {
                misses += !hits({x, screen.height - 1 - std::fmod(x, screen.height)});
            }
            for (double y = 0; y < screen.height; ++y) {
                misses += !hits({screen.width - 1 - y, y});
            }
            EXPECT_EQ(misses, 0) << screen.width << " wide, from " << left;
        }
    }
}

// A viewer may name a pixel by its centre, (x + 0.5) / width, or, zoomed in, by any point of it, such as the corner of
// the last of the four view pixels that show it at four times its size.
TEST(InputMapping, EveryPixelIsHitExactlyFromAnyPartOfIt) {
    for (const Size screen : {Size{1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}}) {
        const Rect bounds{1920, 0, screen.width, screen.height};
        for (const double within : {0.5, 0.75, 0.96875}) {
            int misses = 0;
            for (double x = 0; x < screen.width; ++x) {
                const double y = std::fmod(x, screen.height);
                const Point spot{float((x + within) / screen.width), float((y + within) / screen.height)};
                misses += InputMapping::globalPoint(spot, bounds) != Point{bounds.x + x, y};
            }
            EXPECT_EQ(misses, 0) << screen.width << " wide, " << within << " into the pixel";
        }
    }
}

TEST(AppKitInput, ScrollsByLinesOrPointsAndDropsPhasesThatTheProtocolLacks) {
    using namespace AppKitInput;
    EXPECT_EQ(scroll(0, 1.5, false, none, none), (ScrollEvent{0, 15}));
    EXPECT_EQ(scroll(0, 0, true, cancelled, none), (ScrollEvent{0, 0, ScrollPhase::cancelled}));
    EXPECT_EQ(scroll(1.5, 0, true, began, changed), (ScrollEvent{1.5, 0, ScrollPhase::none, MomentumPhase::changed}));
    EXPECT_EQ(scroll(0, 0, false, none, none), std::nullopt);
    EXPECT_EQ(scroll(1, 1, true, mayBegin, none), std::nullopt);
    EXPECT_EQ(scroll(1, 1, true, none, cancelled), std::nullopt);
}

TEST(ScrollCoalescer, MergesOnlyWithinAPhase) {
    using enum ScrollPhase;
    ScrollCoalescer coalescer;
    for (const ScrollPhase phase : {none, none, began, began, changed, changed}) {
        coalescer.add(1, 2, phase);
    }
    coalescer.end(10, 0);

    EXPECT_EQ(coalescer.frame(16ms), (Events{{2, 4, none}, {1, 2, began}, {3, 6, began}, {0, 0, ended}}));
    EXPECT_TRUE(coalescer.isIdle());
}

TEST(ScrollCoalescer, AFlickCoastsToAStopAtALimitedSpeed) {
    ScrollCoalescer coalescer;
    coalescer.end(0, -20'000);
    ASSERT_EQ(coalescer.frame(16ms), (Events{{0, 0, ScrollPhase::ended}}));
    std::string phases;
    double distance = 0;
    while (!coalescer.isIdle()) {
        for (const ScrollEvent& event : coalescer.frame(1s)) {
            phases += std::to_string(static_cast<int>(event.momentumPhase));
            distance += event.dy;
        }
    }
    EXPECT_EQ(phases, "1223");
    EXPECT_NEAR(distance, -3986, 1);
    EXPECT_EQ(ScrollMomentum::make(100, 0, 1), std::nullopt);
    EXPECT_EQ(ScrollMomentum::make(NAN, 0), std::nullopt);
}

TEST(ScrollCoalescer, ANewScrollEndsTheMomentum) {
    ScrollCoalescer coalescer;
    coalescer.end(500, 0);
    std::ignore = coalescer.frame(16ms);
    std::ignore = coalescer.frame(16ms);
    coalescer.add(1, 0, ScrollPhase::none);

    EXPECT_EQ(coalescer.frame(16ms), (Events{{.momentumPhase = MomentumPhase::ended}, {1, 0}}));
    EXPECT_TRUE(coalescer.isIdle());
}

TEST(TouchScroll, TellsAPinchFromAPanAndBoundsTheGain) {
    const TouchScroll::Fingers panned{{{0, 30}, {110, 30}}};
    TouchScroll::PinchGuard guard;
    guard.fingersDown(TouchScroll::Fingers{{{0, 0}, {100, 0}}});
    EXPECT_TRUE(guard.pinchMayBegin({{{10, 0}, {90, 0}}}, false));
    EXPECT_FALSE(guard.pinchMayBegin(panned, false));
    EXPECT_TRUE(guard.pinchMayBegin(panned, true));
    guard.fingersDown({});
    EXPECT_TRUE(guard.pinchMayBegin(panned, false));

    EXPECT_EQ(TouchScroll::gain(TouchScroll::hostWidth(3000, NAN), 1000, 0.5, 2), 2);
    EXPECT_EQ(TouchScroll::gain(TouchScroll::hostWidth(3000, 2), 1000, 0.5, 2), 1.5);
    EXPECT_EQ(TouchScroll::gain(3000, 0, 0.5, 2), 1);
}

} // namespace
} // namespace WimbraKit
