/*
 * Checks the window of a remote session: what it sends to the host for pointer, wheel, touchpad
 * and keys, how it paints the picture, and which card it shows while connecting, pairing or after
 * the end. A scripted host plays the other side: it streams, drops or closes the connection and
 * keeps the messages it received. The tests send Qt events to the focused window, settle the
 * stage, and compare the exact messages in order. Painting and the mapping of pixels are also
 * tested without a window, on plain images and a bare zoom. A last test goes through the words for
 * the ways in which a session can end.
 */
#include "Cavuno/Input/WheelNotches.h"
#include "Cavuno/Views/Session/PicturePainting.h"
#include "Cavuno/Views/Session/ScrollPhases.h"
#include "Cavuno/Views/Session/SessionVideoView.h"
#include "WimbraKit/Input/InputMapping.h"
#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Presentation/EndedReason.h"
#include "support/Await.h"
#include "support/CapturedLog.h"
#include "support/Views/ConnectTabRig.h"
#include "support/Views/Inspection.h"

#include <QApplication>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#include <gtest/gtest.h>
#include <qtestmouse.h>

namespace Cavuno {
namespace {

using namespace Testing;
using namespace WimbraKit;
using Messages::PointerButton;
using Messages::PointerMove;
using Messages::Scroll;
using Names = std::vector<std::string>;
using Sent = std::vector<Message>;

// The constructor stores the host as already paired, so `connect()` needs no pairing.
// `compareCodes()` takes that record away again to go through pairing by code.
class SessionWindowTest : public testing::Test {
protected:
    SessionWindowTest() {
        host.displays = {{1, "Wide", 2048, 1024, 1, true}, {2, "Side", 2048, 1024, 1, false}};
        rig.system.storePaired({host.record()});
    }

    // Looks the window up at each call instead of keeping a pointer, since a test may close the
    // window and get another for the same host.
    SessionWindow& window() { return rig.sessionWindow(host); }

    void connect() {
        rig.model().connect(host.record());
        stage.show(window());
    }

    void compareCodes() {
        // Without its record the host counts as a stranger, which is what makes it appear for
        // pairing when it is advertised. It is then the sole computer found, so `front()` is this
        // host.
        rig.system.storePaired({});
        rig.model().startBrowsing();
        rig.advertise({host.service()});
        rig.model().pairDiscovered(rig.model().hosts().front());
        stage.show(window());
        host.answer();
        // The code is kept in the spaced form in which the window shows it.
        code = PairCode::spaced(host.compareCodes());
        stage.settle();
    }

    const CapturedLog log;
    ManualExecutor executor;
    ViewStage stage{executor};
    ConnectTabRig rig{executor, stage};
    ScriptedHost host = rig.system.makeHost("Studio");
    std::string code;
};

/// A picture of 512 × 256 points, with bars of 64 above and below it.
class VideoViewTest : public SessionWindowTest {
protected:
    static constexpr Qt::KeyboardModifiers zooming = Qt::ControlModifier | Qt::ShiftModifier;
    // The centre of a view of 512 by 384 points, and of the picture in it.
    static constexpr QPointF middle{256, 192};

    VideoViewTest() {
        connect();
        // The host's display of 2048 by 1024 fits the width of 512 at a quarter of its size. That
        // makes it 256 high, and the other 128 points of the view are split between the two bars.
        rig.stream(host).resize(512, 384);
        stage.settle();
    }

    // Events go to whichever window has the focus now, so this may be another window once a test
    // has shown one.
    static QWindow* surface() { return QApplication::focusWindow(); }

    // Settling lets queued moves and timers reach the host first. Taking the messages also empties
    // the list, so each comparison sees what came since the last one, and a bare call discards it.
    Sent sent() {
        stage.settle();
        return host.received();
    }

    // No device is named, so the event counts as one from the primary pointing device. An angle of
    // 120 is one notch of an ordinary wheel.
    void turnWheel(QPointF position, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        QWheelEvent event(position, surface()->mapToGlobal(position), {}, angle, {}, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(surface(), &event);
    }

    /// One gesture of two fingers, with the pointer in the middle of the view.
    void swipe(std::initializer_list<QPoint> steps) {
        // The device type is what tells a swipe from a wheel here, since the events carry no
        // scroll phase, as with `turnWheel()`.
        const QPointingDevice touchpad("touchpad", 1, QInputDevice::DeviceType::TouchPad,
                                       QPointingDevice::PointerType::Finger, QInputDevice::Capability::Scroll, 2, 3);
        for (const QPoint angle : steps) {
            QWheelEvent event(middle, surface()->mapToGlobal(middle), {}, angle, {}, {}, Qt::NoScrollPhase, false,
                              Qt::MouseEventNotSynthesized, &touchpad);
            QApplication::sendEvent(surface(), &event);
        }
        // Nothing announces the end of the gesture. It is over once no event has come for this
        // long, so the next call starts a new one.
        executor.advance(ScrollPhases::silence);
    }

    void pinchToTwiceTheSize() {
        // The value of a zoom gesture is the change in scale, so 1 adds the whole size once more
        // and doubles it.
        QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, middle, middle,
                                  surface()->mapToGlobal(middle), 1, {});
        QApplication::sendEvent(surface(), &pinch);
    }

    // The native scan code is what selects the key for the host: 50 becomes the host's key 225,
    // and 23 becomes 43.
    void key(QEvent::Type type, Qt::Key key, std::uint32_t keyCode, std::uint32_t state = 0, bool isRepeat = false) {
        QKeyEvent event(type, key, {}, keyCode, 0, state, {}, isRepeat);
        QApplication::sendEvent(surface(), &event);
    }

    void holdShiftAndLeftButton() {
        key(QEvent::KeyPress, Qt::Key_Shift, 50);
        QTest::mousePress(surface(), Qt::LeftButton, {}, {256, 192});
        // Drops the messages of the two presses, so that a test can compare what follows with
        // `releases` alone.
        sent();
    }

    const Sent releases{Messages::Key{225, false}, PointerButton{MouseButton::left, false}};
};

TEST_F(VideoViewTest, ThePointerMapsThroughTheLetterboxAndTheBarsSendNothing) {
    // The picture starts at y = 64 and is 256 high, so (128, 256) gives 128 / 512 = 0.25 and (256
    // − 64) / 256 = 0.75.
    QTest::mouseMove(surface(), {128, 256});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.25, 0.75}}));

    // A height of 30 lies in the upper bar, where neither the move nor the click may reach the
    // host.
    QTest::mouseMove(surface(), {128, 30});
    QTest::mouseClick(surface(), Qt::LeftButton, {}, {128, 30});
    EXPECT_EQ(sent(), Sent{});

    const QImage shown = window().grab().toImage();
    // Rows 63 and 64 are the last of the upper bar and the first of the picture. Rows 319 and 320
    // are the same border below, since 64 + 256 = 320.
    EXPECT_EQ(shown.pixelColor(256, 63), QColor(0x14161F));
    EXPECT_EQ(shown.pixelColor(256, 64), QColor(0, 0, 200));
    EXPECT_EQ(shown.pixelColor(256, 319), QColor(0, 0, 200));
    EXPECT_EQ(shown.pixelColor(256, 320), QColor(0x14161F));
}

TEST_F(VideoViewTest, ADragThatLeavesThePictureFollowsItsEdgeAndIsReleased) {
    QTest::mouseMove(surface(), {256, 192});
    sent();
    QTest::mousePress(surface(), Qt::RightButton, {}, {256, 192});
    // The button went down on the picture, so the drag goes on outside it. The position is held to
    // the nearest edge, here the upper right corner (1, 0), and the release still arrives, or the
    // host would keep the button down.
    QTest::mouseMove(surface(), {700, 10});
    QTest::mouseRelease(surface(), Qt::RightButton, {}, {700, 10});
    // The press sends its position along, although the same spot was sent just before, so the
    // click cannot land anywhere else.
    EXPECT_EQ(sent(), (Sent{PointerMove{0.5, 0.5}, PointerButton{MouseButton::right, true}, PointerMove{1, 0},
                            PointerButton{MouseButton::right, false}}));
}

TEST_F(VideoViewTest, AMouseZoomsAndPansWithoutTheHostSeeingItsWheel) {
    // Twice the size about (256, 192) makes the picture 1024 by 512, with its corner at (−256,
    // −64). The view's point (0, 64) is then (0 + 256) / 1024 = 0.25 across and (64 + 64) / 512 =
    // 0.25 down.
    QTest::mouseDClick(surface(), Qt::MiddleButton, zooming, {256, 192});
    QTest::mouseMove(surface(), {0, 64});
    EXPECT_EQ(sent().back(), Message(PointerMove{0.25, 0.25}));

    QTest::mousePress(surface(), Qt::MiddleButton, zooming, {0, 64});
    // The drag moves the picture by (128, 32), so its corner goes to (−128, −32). The point under
    // the pointer stays the same one, (0.25, 0.25), and (0, 96) afterwards is 128 / 1024 = 0.125
    // and 128 / 512 = 0.25.
    QTest::mouseMove(surface(), {128, 96});
    QTest::mouseRelease(surface(), Qt::MiddleButton, zooming, {128, 96});
    QTest::mouseMove(surface(), {0, 96});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.25, 0.25}, PointerMove{0.125, 0.25}}));

    // One notch makes the picture 1280 points wide, about the pointer.
    turnWheel({0, 96}, {0, 120}, zooming);
    QTest::mouseMove(surface(), {160, 96});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.125, 0.25}, PointerMove{0.25, 0.25}}));

    // The zoom belongs to the display it was made on. After the change, (128, 192) maps as in the
    // fitted picture: 128 / 512 and (192 − 64) / 256.
    rig.model().session()->select(2);
    sent();
    QTest::mouseMove(surface(), {128, 192});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.25, 0.5}})) << "another display is fitted again";
}

TEST_F(VideoViewTest, AFineWheelScrollsTheHostHoweverSlowlyItTurnsAndWhateverTheZoom) {
    turnWheel(middle, {0, -120});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.5, 0.5}, Scroll{{0, -10}}}));

    for (const bool isZoomed : {false, true}) {
        WheelNotches hostWheel;
        int notches = 0;
        // Eight steps of 15 add up to 120, a single notch. The pause after each step ends any
        // gesture, so a fraction that was rounded away or dropped at that point would leave the
        // host short of its notch.
        for (int step = 0; step < 8; ++step) {
            turnWheel(middle, {0, -15});
            executor.advance(ScrollPhases::silence);
        }
        for (const Message& message : sent()) {
            const auto* scroll = message.as<Scroll>();
            // Adds up the scrolling as the host does, which turns fractions into whole notches.
            // Other messages, such as pointer moves, count as none.
            notches += scroll ? hostWheel.add(scroll->event).vertical : 0;
        }
        EXPECT_EQ(notches, -1) << "zoomed: " << isZoomed;
        // Prepares the second round, in which a plain wheel has to scroll the host although the
        // picture could be panned.
        pinchToTwiceTheSize();
    }
}

TEST_F(VideoViewTest, ATouchpadPansWhileThePictureHasRoomAndScrollsTheHostOtherwise) {
    // The fitted picture has no room to pan, so the swipe goes to the host. Angles of 30 and 120
    // arrive as 10 and 40, the empty step between them sends nothing, and the silence adds the end
    // of the gesture.
    swipe({{0, 30}, {0, 0}, {0, 120}});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.5, 0.5}, Scroll{{0, 10, ScrollPhase::began}},
                            Scroll{{0, 40, ScrollPhase::changed}}, Scroll{{0, 0, ScrollPhase::ended}}}));

    pinchToTwiceTheSize();
    // An angle of 384 is 128 points here. The doubled picture moves right by that much, so the
    // middle of the view now shows (256 + 128) / 1024 = 0.375 across.
    swipe({{384, 0}});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.5, 0.5}, PointerMove{0.375, 0.5}}));

    // The first step moves the picture down by 64 points to its upper edge, so the middle shows
    // 192 / 512 = 0.375. The second finds no room left, and must not turn into scrolling on the
    // host halfway through a gesture.
    swipe({{0, 192}, {0, 120}});
    EXPECT_EQ(sent(), (Sent{PointerMove{0.375, 0.375}})) << "a pan that meets the edge stays a pan";

    swipe({{0, 120}, {0, 120}});
    EXPECT_EQ(sent(), Sent{}) << "one that sets off towards the edge it has reached stays local too";
}

TEST_F(VideoViewTest, EveryKeyGoesToTheHostWhileStreamingAndQuitNeverFires) {
    Names fired;
    auto* quit = new QShortcut(QKeySequence("Ctrl+Q"), &window(), [&fired] { fired.emplace_back("Ctrl+Q"); });
    // A shortcut for the whole application would fire from any of its windows, so it stays silent
    // only if the session's window takes the keys first.
    quit->setContext(Qt::ApplicationShortcut);
    key(QEvent::KeyPress, Qt::Key_Tab, 23);
    // A held key repeats as pairs of release and press. The host gets one press and one release
    // for all four events, since it would otherwise see the key struck again and again.
    key(QEvent::KeyRelease, Qt::Key_Tab, 23, 0, true);
    key(QEvent::KeyPress, Qt::Key_Tab, 23, 0, true);
    key(QEvent::KeyRelease, Qt::Key_Tab, 23);
    stage.press(Qt::CTRL | Qt::Key_Q);
    stage.press(Qt::CTRL | Qt::Key_W);
    EXPECT_EQ(sent(), (Sent{Messages::Key{43, true}, Messages::Key{43, false}}));
    EXPECT_EQ(fired, Names{});
    EXPECT_TRUE(rig.sessionWindows.window(host.id)) << "Ctrl+W was the host's";

    // Also with the focus on a button of the card.
    host.close();
    stage.settle();
    // The host has closed the connection, and the focus moves from the picture to a button of the
    // card. Quitting must be held back there as well.
    stage.press(Qt::Key_Tab);
    stage.press(Qt::CTRL | Qt::Key_Q);
    EXPECT_EQ(fired, Names{});

    // The keyboard returns to the picture once that button has gone.
    stage.press(Qt::Key_Tab);
    // Space presses the next button, which connects again. The stream then removes the card
    // together with the focused button, and the following key shows where the focus went.
    stage.press(Qt::Key_Space);
    rig.stream(host);
    key(QEvent::KeyPress, Qt::Key_A, 38);
    EXPECT_EQ(sent(), (Sent{Messages::Key{4, true}}));
}

TEST_F(SessionWindowTest, CtrlWClosesTheWindowAndEndsTheSessionWhileTheKeysAreNotTheHosts) {
    for (const bool hasEnded : {false, true}) {
        SCOPED_TRACE(hasEnded ? "from a button of the ended card" : "while connecting");
        connect();
        Names fired;
        for (const char* keys : {"Ctrl+Q", "Ctrl+Shift+Q"}) {
            // The shortcuts belong to the window, which is closed at the end of each round, so the
            // next round makes new ones.
            auto* shortcut = new QShortcut(QKeySequence(keys), rig.sessionWindows.window(host.id),
                                           [&fired, keys] { fired.emplace_back(keys); });
            shortcut->setContext(Qt::ApplicationShortcut);
        }
        if (hasEnded) {
            rig.stream(host);
            host.close();
            stage.settle();
            stage.press(Qt::Key_Tab);
        }
        // Quitting is held back, and the application's other shortcuts work.
        stage.press(Qt::CTRL | Qt::Key_Q);
        stage.press(Qt::CTRL | Qt::SHIFT | Qt::Key_Q);
        // One name in the list shows both halves of the rule: the plain chord was swallowed, and
        // the one with Shift came through.
        EXPECT_EQ(fired, Names{"Ctrl+Shift+Q"});
        stage.press(Qt::CTRL | Qt::Key_W);
        EXPECT_FALSE(rig.sessionWindows.window(host.id));
        EXPECT_FALSE(rig.model().session());
    }
}

TEST_F(VideoViewTest, LosingTheFocusReleasesWhatIsHeld) {
    holdShiftAndLeftButton();
    // Showing another window takes the focus away, so the host has to be told that the key and the
    // button are up. No event for their release may ever come.
    stage.show(rig.window);
    EXPECT_EQ(sent(), releases);
    // The real release comes late, to the session's own window, as `surface()` would now be the
    // other one. It must not be reported a second time.
    QTest::mouseRelease(window().windowHandle(), Qt::LeftButton, {}, {256, 192});
    EXPECT_EQ(sent(), Sent{});
}

TEST_F(VideoViewTest, ClosingReleasesWhatIsHeldBeforeItEndsTheSession) {
    // A view of the test's own, whose session lives on, so that what it sends last is seen.
    Sent sentBeforeTheEnd;
    Style::Window own;
    // The callback is what the view calls to end the session. It runs the executor first, so that
    // releases already queued have reached the host when the messages are taken.
    auto* view = new SessionVideoView(rig.model().session(), [&] {
        executor.runUntilIdle();
        sentBeforeTheEnd = host.received();
    });
    own.setContent(view);
    own.resize(512, 384);
    // Without the focus the view would not get the Shift key, and there would be nothing to
    // release.
    view->setFocus();
    stage.show(own);
    holdShiftAndLeftButton();
    own.close();
    EXPECT_EQ(sentBeforeTheEnd, releases);
    // Lets go of the button that is still pressed as far as Qt's test support knows, so that no
    // held button carries over into a later test.
    QTest::mouseRelease(own.windowHandle(), Qt::LeftButton);
}

TEST_F(VideoViewTest, ClosingTheWindowEndsTheSession) {
    EXPECT_EQ(rig.viewer.activationPolicy(), Viewer::ActivationPolicy::regular);
    window().close();
    stage.settle();
    EXPECT_FALSE(rig.model().session());
    EXPECT_FALSE(host.isConnected());
    // The program counts as a regular application while a session's window is open, and goes back
    // to an accessory once the last one has closed.
    EXPECT_EQ(rig.viewer.activationPolicy(), Viewer::ActivationPolicy::accessory);
}

TEST_F(VideoViewTest, APictureIsPaintedWithoutWaitingForTheEventLoop) {
    int paints = 0;
    Style::onEvent(window().focusProxy(), QEvent::Paint, &window(), [&paints] { ++paints; });
    const DisplayLayer& layer = rig.model().session()->displayLayer();
    host.sendFrame(false, 77);
    // Just the executor runs in this loop, not Qt's event loop. A repaint that was merely
    // scheduled would therefore not be counted, and the check below would find none.
    ASSERT_TRUE(eventually([&] {
        executor.runUntilIdle();
        // The lowest byte of the first pixel is compared with the 77 that the frame was sent with,
        // to know that this frame has arrived.
        return (layer.picture()->at(0, 0) & 0xFF) == 77;
    }));
    EXPECT_EQ(paints, 1);
    // The handler writes to a counter on this test's stack, so the session is closed before that
    // counter goes.
    rig.viewer.close(host.id);
    stage.settle();
}

TEST(PicturePainting, CopiesPixelForPixelAtItsOwnSizeAndRepaintsEnoughWhenScaled) {
    // A row takes up 70 pixels but shows 64. Code that confused the two would shift each row
    // against the last, which the pattern of every third pixel makes visible.
    Platform::Picture picture{64, 40, 70, std::vector<std::uint32_t>(70 * 40)};
    for (std::size_t index = 0; index < picture.pixels.size(); ++index) {
        picture.pixels[index] = index % 3 == 0 ? 0xFFFFFFFF : 0xFF000000;
    }
    const auto painted = [&](QSizeF frame, double ratio) {
        QImage screen(200, 200, QImage::Format_RGB32);
        screen.fill(Qt::red);
        screen.setDevicePixelRatio(ratio);
        QPainter painter(&screen);
        paintPicture(painter, picture, fittedPixels(picture, {{}, frame}));
        return screen;
    };
    // The ratio changes the size of a point but not that of a pixel. The picture is compared in
    // the image's own pixels, so at each ratio one of its pixels has to cover exactly one.
    for (const double ratio : {1.0, 1.25, 2.0}) {
        const QImage screen = painted({64, 45}, ratio);
        const QPoint origin = fittedPixels(picture, {0, 0, 64, 45}).topLeft();
        for (int index = 0; index < 64 * 40; ++index) {
            ASSERT_EQ(screen.pixel(origin + QPoint(index % 64, index / 64)), picture.at(index % 64, index / 64))
                << ratio;
        }
    }

    // Two frames shrink the picture and one enlarges it. When scaled, a row can blend into its
    // neighbours, so the area to repaint may be larger than the changed rows alone.
    for (const QSizeF frame : {QSizeF(20, 20), QSizeF(47, 47), QSizeF(199, 199)}) {
        const QImage before = painted(frame, 1);
        // Flips the colours of rows 17 and 18, which is the range from 17 up to but not including
        // 19 that is passed below. The alpha byte is left as it is.
        for (std::uint32_t& pixel : std::span(picture.pixels).subspan(70 * 17, 70 * 2)) {
            pixel ^= 0xFFFFFF;
        }
        const QImage after = painted(frame, 1);
        const QRect affected = affectedPixels(picture, fittedPixels(picture, {{}, frame}), {17, 19});
        // Makes sure that the change can be seen at this size at all. Otherwise the loop would
        // pass without having tested anything.
        EXPECT_NE(before, after);
        for (int index = 0; index < 200 * 200; ++index) {
            const QPoint point(index % 200, index / 200);
            ASSERT_TRUE(affected.contains(point) || before.pixel(point) == after.pixel(point)) << frame.width();
        }
    }
}

// The view here is a pixel wider than the picture and an odd number of pixels taller: it is painted at its own size, on
// whole pixels, half a pixel from where the zoom puts it.
TEST(PicturePainting, EveryPixelOfAPicturePaintedAtItsOwnSizeIsHitExactly) {
    for (const Base::Size screen : {Base::Size{1366, 768}, {1920, 1080}, {2560, 1440}, {3840, 2160}}) {
        const Platform::Picture picture{int(screen.width), int(screen.height), int(screen.width), {}};
        DesktopZoom zoom;
        zoom.show(1, screen, {screen.width + 1, screen.height + 65});
        const Base::Rect fitted = *zoom.videoRect();
        const QRectF frame(fitted.x, fitted.y, fitted.width, fitted.height);
        const QRect target = fittedPixels(picture, frame);
        ASSERT_EQ(target.size(), QSize(picture.width, picture.height));

        // Goes the whole way of a click: from the painted pixel to a point in the view, through
        // the zoom to a fraction, then as a `float` to a point on the host. The result has to be
        // equal, not close, so rounding on the way may not move it to a neighbour.
        const auto hits = [&](QPoint pixel) {
            const QPointF spot = framePoint(target.topLeft() + pixel, target, frame);
            const std::optional<Base::Point> sent = zoom.normalizedPoint({spot.x(), spot.y()}, false);
            return sent &&
                   InputMapping::globalPoint({float(sent->x), float(sent->y)}, {0, 0, screen.width, screen.height}) ==
                       Base::Point{double(pixel.x()), double(pixel.y())};
        };
        int misses = 0;
        // Trying each pixel would be slow, so the two loops walk along diagonals. The first visits
        // each column and starts again from the bottom when the rows run out: at 768 rows, column
        // 768 is back on row 767. The second visits each row, which relies on the screens being
        // wider than they are high.
        for (int x = 0; x < picture.width; ++x) {
            misses += !hits({x, picture.height - 1 - x % picture.height});
        }
        for (int y = 0; y < picture.height; ++y) {
            misses += !hits({picture.width - 1 - y, y});
        }
        EXPECT_EQ(misses, 0) << screen.width << " wide";
    }
}

TEST_F(SessionWindowTest, FollowsItsComputersSessionAndNeverEndsAnothers) {
    connect();
    SessionWindow* first = &window();
    EXPECT_EQ(first->windowTitle(), "Studio");
    EXPECT_EQ(spokenNames(*first), (Names{"Remote display", "Loading", "Connecting to “Studio”…"}));

    // The new name reaches the window with the stream, so the title has to change while the window
    // stays the same.
    host.name = trickyName;
    rig.stream(host);
    EXPECT_EQ(first->windowHandle()->title().toStdString(), trickyName);
    EXPECT_EQ(spokenNames(*first), Names{"Remote display"});
    // A dropped connection is taken up again by itself, unlike `close()`, with which the host ends
    // the session.
    host.drop();
    EXPECT_TRUE(findElement(window(), "Reconnecting to “" + host.name + "”…"));

    connect();
    EXPECT_EQ(&window(), first);
    ASSERT_TRUE(rig.model().session());

    const ScriptedHost other = rig.system.makeHost("Other");
    // There is one session at a time, so this takes the place of the first and its window goes.
    // That window must not end the session which has just replaced its own, as the last check
    // shows.
    rig.model().connect(other.record());
    EXPECT_EQ(rig.sessionWindow(other).windowTitle(), "Other");
    EXPECT_FALSE(rig.sessionWindows.window(host.id));
    EXPECT_TRUE(rig.viewer.session(other.id));
}

TEST_F(SessionWindowTest, TheCodeIsConfirmedDeliberatelyAndCancelledWithEscape) {
    compareCodes();
    EXPECT_TRUE(findElement(window(), "Code " + code));
    // Neither key may confirm the code by habit. The question is still there afterwards, and it
    // takes two Tabs to reach the button.
    stage.press(Qt::Key_Return);
    stage.press(Qt::Key_Space);
    EXPECT_TRUE(findElement(window(), "Does “Studio” show this code?"));

    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}) {
        stage.press(key);
    }
    EXPECT_EQ(spokenNames(window()),
              (Names{"Remote display", "Waiting for “Studio” to allow it…", "Code " + code, "Loading", "Cancel"}));

    stage.press(Qt::Key_Escape);
    EXPECT_FALSE(rig.model().session());
    EXPECT_FALSE(rig.sessionWindows.window(host.id));
}

TEST_F(SessionWindowTest, ACodeThatIsNotAllowedCanBeTriedAgain) {
    compareCodes();
    perform(window(), "It Matches");
    EXPECT_EQ(rig.model().session()->pairStep(), PairRequestClient::Step::confirmed);
    // The user here has confirmed, so the connection closing at this step means that the other
    // side refused. The card says so instead of reporting a lost connection.
    host.close();
    EXPECT_TRUE(findElement(window(), "“Studio” didn’t allow this computer*"));
    perform(window(), "Try Again");
    EXPECT_TRUE(findElement(window(), "Connecting to “Studio”…"));
}

TEST_F(SessionWindowTest, TheEndedCardOffersTheOneActionThatHelps) {
    connect();
    // Both rounds take control back, once with the default key and once through the accessibility
    // tree. Each leaves the session connecting, which is where the next round's stream starts.
    for (const bool byKeyboard : {true, false}) {
        rig.stream(host);
        host.send(Messages::ControlTakenOver{"iPad"});
        EXPECT_EQ(spokenNames(window()),
                  (Names{"Remote display", "Disconnected from “Studio”",
                         "Another device (iPad) took control of “Studio”.", "Close", "Take Control Back"}));
        byKeyboard ? stage.press(Qt::Key_Return) : perform(window(), "Take Control Back");
        EXPECT_TRUE(findElement(window(), "Connecting to “Studio”…"));
    }

    host.failDial();
    EXPECT_TRUE(findElement(window(), "Try Again"));
    stage.press(Qt::Key_Return);
    // The older version has to be set before the host answers and greets. Trying again would not
    // help until the program is updated, so the card offers nothing but "Close".
    host.version = 1;
    host.answer();
    host.greet();
    EXPECT_EQ(spokenNames(window()), (Names{"Remote display", "Couldn’t connect to “Studio”",
                                            "Update Cavuno on both computers, then try again.", "Close"}));
    perform(window(), "Close");
    EXPECT_FALSE(rig.model().session());
}

TEST(EndedReason, TellsPairingByCodeFromPairingByLink) {
    using namespace ConnectFailures;
    // The flag tells whether the pairing was by code. It decides the advice for the same failure:
    // a wait for approval that ran out says "didn’t allow" with a code, and asks for a new link
    // without one. The name with a line break has to come out on one line.
    const std::tuple<ConnectFailure, bool, std::string_view> cases[] = {
        {Timeout{ConnectStep::reach}, true, "isn’t responding"},
        {Timeout{ConnectStep::secure}, false, "Update Cavuno"},
        {Timeout{ConnectStep::approve}, true, "didn’t allow"},
        {Timeout{ConnectStep::approve}, false, "Copy a new link"},
        {Timeout{ConnectStep::video}, false, "isn’t sending video"},
        {Refused{}, false, "didn’t accept"},
        {Untrusted{}, true, "didn’t accept"},
        {BadCode{}, false, "Copy a new link"},
        {TakenOver{"two\nlines"}, false, "(two lines)"},
        {Lost{}, false, "was lost"},
        {Closed{}, true, "closed the connection"},
    };
    for (const auto& [failure, byCode, words] : cases) {
        // Looks for a few telling words instead of the whole sentence, so the wording around them
        // can change without breaking the test.
        EXPECT_NE(endedReason(failure, "Studio", byCode).find(words), std::string::npos) << failure.description();
    }
}

} // namespace
} // namespace Cavuno
