/*
 * Tests the zooming and panning of a remote picture inside a view, first through the stateful zoom
 * and then through the viewport it uses. A picture must be shown before gestures have any effect,
 * and the gesture methods return whether something changed. Many tests move to a limit and repeat
 * the gesture, expecting false. The viewport tests work on plain values, with a phone of 400 by
 * 800 as both the fitted picture and the view unless stated otherwise.
 */
#include "WimbraKit/Input/AppKitInput.h"
#include "WimbraKit/Presentation/DesktopZoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace WimbraKit {
namespace {

using Base::Point;
using Base::Rect;
using Base::Size;
using enum DesktopZoom::ScrollTarget;
using enum AppKitInput::Phase;

DesktopZoom letterboxed() {
    DesktopZoom zoom;
    zoom.show(1, Size{1920, 1080}, {1000, 1000});
    return zoom;
}

void expectNear(std::optional<Point> point, Point expected) {
    // Leaves this helper before an empty point is dereferenced; the calling test goes on.
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->x, expected.x, 1e-9);
    EXPECT_NEAR(point->y, expected.y, 1e-9);
}

TEST(DesktopZoom, MapsThePictureAndNotTheBars) {
    const DesktopZoom zoom = letterboxed();
    expectNear(zoom.videoRect()->origin(), {0, 218.75});
    // 56.25 below the top edge of the picture is a tenth of its height of 562.5.
    expectNear(zoom.normalizedPoint({0.25, 218.75 + 56.25}, false), {0.00025, 0.1});
    expectNear(zoom.normalizedPoint({1000, 781.25}, false), {1, 1});
    EXPECT_FALSE(zoom.normalizedPoint({500, 218}, false));
    // With true, a point outside is moved to the nearest edge instead of being refused. NaN has no
    // nearest edge and is refused either way.
    expectNear(zoom.normalizedPoint({-40, 900}, true), {0, 1});
    EXPECT_FALSE(zoom.normalizedPoint({NAN, 500}, true));
}

TEST(DesktopZoom, DoesNothingWithoutAPictureOrAView) {
    const std::pair<std::optional<Size>, Size> cases[] = {
        {std::nullopt, {100, 100}}, {Size{0, 1080}, {100, 100}}, {Size{1920, 1080}, {100, 0}}};
    for (const auto& [video, viewSize] : cases) {
        DesktopZoom zoom;
        zoom.show(1, video, viewSize);
        // Any true among these calls fails the check, so none of them may report a change.
        EXPECT_FALSE(zoom.magnify(1, {}) || zoom.smartMagnify({}) || zoom.pan(1, 1) || zoom.canPan());
        EXPECT_FALSE(zoom.normalizedPoint({}, true));
    }
}

TEST(DesktopZoom, KeepsThePointUnderAPinchAndStaysInRange) {
    DesktopZoom zoom = letterboxed();
    const Point finger{200, 450};
    const Point content = *zoom.normalizedPoint(finger, false);
    EXPECT_TRUE(zoom.magnify(2, finger));
    expectNear(zoom.normalizedPoint(finger, false), content);

    // The amount is added to 1 to give the factor, so -1 and below would shrink the picture to
    // nothing or turn it over.
    for (const double unusable : {-1.0, -1.5, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(zoom.magnify(unusable, finger));
    }
    EXPECT_TRUE(zoom.magnify(100, finger));
    EXPECT_EQ(zoom.viewport().scale, 5);
    EXPECT_FALSE(zoom.magnify(1, finger));
    // A hundredth of scale 5 is far below 1, so the zoom stops at the fitted view, with no offset
    // left.
    EXPECT_TRUE(zoom.magnify(-0.99, finger));
    EXPECT_EQ(zoom.viewport(), Viewport{});
}

TEST(DesktopZoom, PansOnlyAsFarAsThePictureReaches) {
    // Sizes that do not divide, so that rounding must not count as a move.
    DesktopZoom zoom;
    zoom.show(1, Size{1366, 768}, {1013, 777});
    // At its fitted size the picture has nowhere to go.
    EXPECT_FALSE(zoom.pan(30, -30));

    EXPECT_TRUE(zoom.smartMagnify({500, 400}));
    EXPECT_EQ(zoom.viewport().scale, 2);
    EXPECT_FALSE(zoom.pan(NAN, 0));
    EXPECT_TRUE(zoom.pan(1e6, 1e6));
    expectNear(zoom.videoRect()->origin(), {0, 0});
    // The picture already lies at its limit, and a tiny rounding difference must not be reported
    // as a move.
    EXPECT_FALSE(zoom.pan(1, 1));
    EXPECT_TRUE(zoom.pan(-1e6, -1e6));
    expectNear({{zoom.videoRect()->maxX(), zoom.videoRect()->maxY()}}, {1013, 777});

    // A second smart magnify returns to the fitted view, so the reset has nothing to do.
    EXPECT_TRUE(zoom.smartMagnify({}));
    EXPECT_FALSE(zoom.reset());
}

TEST(DesktopZoom, FitsAgainOnlyWhenSomethingIsNew) {
    DesktopZoom zoom = letterboxed();
    zoom.smartMagnify({500, 500});
    EXPECT_FALSE(zoom.show(1, Size{1920, 1080}, {1000, 1000}));
    EXPECT_TRUE(zoom.viewport().isZoomed());
    // The sizes are the same; the new first argument alone brings back the fitted view.
    EXPECT_TRUE(zoom.show(2, Size{1920, 1080}, {1000, 1000}));
    EXPECT_FALSE(zoom.viewport().isZoomed());
}

TEST(DesktopZoom, DecidesAScrollGestureOnceAtItsStart) {
    DesktopZoom zoom = letterboxed();
    EXPECT_EQ(zoom.scrollTarget(true, began, none), host);
    zoom.smartMagnify({500, 500});
    // The gesture began before the zoom, so it goes on scrolling the host until its end.
    EXPECT_EQ(zoom.scrollTarget(true, changed, none), host);
    EXPECT_EQ(zoom.scrollTarget(true, cancelled, none), host);
    EXPECT_EQ(zoom.scrollTarget(false, began, none), host);

    EXPECT_EQ(zoom.scrollTarget(true, began, none), view);
    // Undoing the zoom in the middle of a gesture must not hand the rest of it to the host.
    zoom.reset();
    // An event without any phase, as from a mouse wheel, is decided by itself and leaves the
    // current gesture alone.
    EXPECT_EQ(zoom.scrollTarget(true, none, none), host);
    EXPECT_EQ(zoom.scrollTarget(true, changed, none), view);
    EXPECT_EQ(zoom.scrollTarget(true, ended, none), view);
    EXPECT_EQ(zoom.scrollTarget(true, none, began), view);
    // The end of the momentum belongs to the gesture but finishes it, so the stray event after it
    // goes to the host.
    EXPECT_EQ(zoom.scrollTarget(true, none, ended), view);
    EXPECT_EQ(zoom.scrollTarget(true, none, changed), host);
}

constexpr Rect phone{0, 0, 400, 800};

TEST(Viewport, KeepsASmallerPictureOverItsFittedPlace) {
    const Rect fit{0, 300, 400, 200};
    // At scale 2 the picture is 400 high, less than the view. It may move as long as it covers its
    // fitted place from 300 to 500, so its top stays between 100 and 300.
    EXPECT_EQ((Viewport{2, {0, -1000}}.clamped(fit, phone).rect(fit).y), 100);
    EXPECT_EQ((Viewport{2, {0, 1000}}.clamped(fit, phone).rect(fit).y), 300);
}

TEST(Viewport, MovesAPointIntoViewAndClearOfAnObstacle) {
    const Viewport zoomed{2};
    // A margin of 40 allows y up to 760, and 790 is 30 beyond that.
    EXPECT_EQ(zoomed.following({200, 790}, 40, phone, phone), (Viewport{2, {0, -30}}));
    EXPECT_EQ(zoomed.following({200, 400}, 40, phone, phone), zoomed);

    const Rect keyboard{0, 500, 400, 300};
    // The point must end 20 above the keyboard, at 480, so it moves by 480 - 600 = -120.
    EXPECT_EQ(zoomed.clearing({200, 600}, keyboard, 20, phone, phone), (Viewport{2, {0, -120}}));
    EXPECT_EQ(zoomed.clearing({200, 400}, keyboard, 20, phone, phone), zoomed);
    const Viewport atTheEnd{2, {0, -350}};
    // From -350 the same 120 would lead to -470. The viewport stays as it was instead of going
    // part of the way.
    EXPECT_EQ(atTheEnd.clearing({200, 600}, keyboard, 20, phone, phone), atTheEnd);
}

TEST(Viewport, KeepsItsSizeOnScreenWhenRefitted) {
    const Viewport zoomed{4, {10, 20}};
    const Rect wider{-200, -400, 800, 1600};
    // The fitted picture doubles, so the scale halves: 4 * 400 and 2 * 800 are both 1600. A scale
    // of 1.5 would become 0.75, below the minimum, and gives the plain fitted view.
    EXPECT_EQ(zoomed.refitted(phone, wider, phone).rect(wider), zoomed.rect(phone));
    EXPECT_EQ((Viewport{1.5, {10, 20}}.refitted(phone, wider, phone)), Viewport{});
}

TEST(Viewport, IsCutOnlyByCoversStackedOnItsBottom) {
    // The cover from 500 to 800 touches the bottom and the one from 450 to 500 rests on it,
    // although it is listed first. The one at 100 floats free and the last lies beside the view,
    // so neither cuts anything.
    const Rect covers[] = {{0, 450, 400, 50}, {0, 100, 400, 50}, {0, 500, 400, 300}, {400, 0, 100, 800}};
    EXPECT_EQ(Viewport::visible(phone, covers), (Rect{0, 0, 400, 450}));
}

} // namespace
} // namespace WimbraKit
