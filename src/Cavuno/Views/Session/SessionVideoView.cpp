#include "Cavuno/Views/Session/SessionVideoView.h"

#include "Base/Strings.h"
#include "Cavuno/Viewer/ClientSession.h"
#include "Cavuno/Views/Session/PicturePainting.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Theme.h"
#include "WimbraKit/Input/AppKitInput.h"
#include "WimbraKit/Input/X11Input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace Cavuno {

using namespace WimbraKit;

namespace {

// Applications use the wheel with Ctrl or with Shift, and window managers with Alt or Super. This pair is free.
constexpr Qt::KeyboardModifiers zoomModifiers = Qt::ControlModifier | Qt::ShiftModifier;
constexpr double zoomPerNotch = 1.25;
// How far fingers travel for what the server reports as one notch.
constexpr double pointsPerSmoothNotch = 40;

Base::Point toPoint(QPointF point) {
    return {point.x(), point.y()};
}

std::optional<MouseButton> remoteButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return MouseButton::left;
    case Qt::RightButton: return MouseButton::right;
    case Qt::MiddleButton: return MouseButton::middle;
    default: return std::nullopt;
    }
}

QPointF wheelAngle(const QWheelEvent& event) {
    // Qt turns the wheel sideways while Alt is held. What Alt means is for the host's applications to decide.
    return event.modifiers().testFlag(Qt::AltModifier) ? event.angleDelta().transposed() : event.angleDelta();
}

QRectF scaledBy(const QRectF& rect, double factor) {
    return {rect.topLeft() * factor, rect.size() * factor};
}

} // namespace

SessionVideoView::SessionVideoView(std::shared_ptr<ClientSession> session, std::function<void()> onClose)
    : session_(std::move(session)),
      onClose_(std::move(onClose)),
      scrollPhases_(Style::Theme::executor(), [this] { scroll({}, AppKitInput::ended, {}); }),
      pictures_(session_->displayLayer().watch([this](Platform::RowRange rows) { showPicture(rows); })) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setContextMenuPolicy(Qt::PreventContextMenu);
    Style::accessibleTraits(this).role = QAccessible::Canvas;
    Style::spokenAs(Base::localized("Remote display"), this);
    Style::bind(this, [this] { refreshZoom(); });
}

void SessionVideoView::setOverlay(QWidget* overlay) {
    overlay->setParent(this);
    Style::onEvent(this, QEvent::Resize, overlay, [this, overlay] { overlay->setGeometry(rect()); });
}

bool SessionVideoView::event(QEvent* event) {
    switch (event->type()) {
    // Before Qt sees them, which would take Tab and the application's shortcuts for itself.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (handleKeyEvent(static_cast<QKeyEvent&>(*event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::NativeGesture: handleGesture(static_cast<QNativeGestureEvent&>(*event)); return true;
    case QEvent::Resize: refreshZoom(); break;
    case QEvent::Show: window()->installEventFilter(this); break;
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
    case QEvent::Hide: releaseInput(); break;
    default: break;
    }
    return QWidget::event(event);
}

bool SessionVideoView::eventFilter(QObject*, QEvent* event) {
    // A view that has been replaced must not end its successor's session.
    if (event->type() == QEvent::Close && !isHidden()) {
        releaseInput();
        onClose_();
    }
    return false;
}

void SessionVideoView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const std::shared_ptr<const Platform::Picture> picture = session_->displayLayer().picture();
    paintedTarget_ = picture ? pictureTarget(*picture) : QRect();

    // Only the bars are filled, and the points that the picture covers in part.
    const QRectF covered = scaledBy(paintedTarget_, 1 / devicePixelRatioF());
    const QRect solid =
        QRectF(covered.toRect()) == covered ? covered.toRect() : covered.toRect().adjusted(1, 1, -1, -1);
    for (const QRect& bar : event->region() - solid) {
        painter.fillRect(bar, Style::resolve(Style::Colors::ink, Appearance::dark));
    }
    if (picture) {
        paintPicture(painter, *picture, paintedTarget_);
    }
}

void SessionVideoView::mouseMoveEvent(QMouseEvent* event) {
    refreshZoom();
    if (panningFrom_) {
        const QPointF moved = event->position() - *std::exchange(panningFrom_, event->position());
        zoomChanged(zoom_.pan(moved.x(), moved.y()), event->position());
    } else if (isActiveWindow() || !heldButtons_.empty()) {
        sendPointer(event->position());
    }
}

void SessionVideoView::mousePressEvent(QMouseEvent* event) {
    refreshZoom();
    if (event->button() == Qt::MiddleButton && event->modifiers() == zoomModifiers) {
        panningFrom_ = event->position();
        if (event->type() == QEvent::MouseButtonDblClick) {
            zoomChanged(zoom_.smartMagnify(toPoint(event->position())), event->position());
        }
    } else if (const std::optional<MouseButton> button = remoteButton(event->button())) {
        pressButton(*button, event->position());
    }
}

void SessionVideoView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        panningFrom_.reset();
    }
    if (const std::optional<MouseButton> button = remoteButton(event->button())) {
        releaseButton(*button);
    }
}

void SessionVideoView::wheelEvent(QWheelEvent* event) {
    refreshZoom();
    const QPointF angle = wheelAngle(*event);
    if (angle.isNull()) {
        return; // Qt follows every diagonal step with an empty one.
    }
    const QPointF notches = angle / X11Input::anglePerNotch;
    if (event->modifiers() == zoomModifiers) {
        const double magnification = std::pow(zoomPerNotch, notches.y()) - 1;
        zoomChanged(zoom_.magnify(magnification, toPoint(event->position())), event->position());
    } else if (event->deviceType() == QInputDevice::DeviceType::TouchPad) {
        scroll(notches * pointsPerSmoothNotch, scrollPhases_.step(), event->position());
    } else {
        // Parts of a notch too. The host adds them up however slowly they come, which it would not do across gestures.
        sendScroll(X11Input::wheel(angle.x(), angle.y()), event->position());
    }
}

void SessionVideoView::refreshZoom() {
    if (zoom_.show(session_->selectedDisplayID(), session_->videoSize(), {double(width()), double(height())})) {
        update();
    }
}

void SessionVideoView::zoomChanged(bool didChange, QPointF pointer) {
    if (didChange) {
        update();
        // Something else lies under the pointer now.
        sendPointer(pointer);
    }
}

QRect SessionVideoView::pictureTarget(const Platform::Picture& picture) const {
    const std::optional<Base::Rect> video = zoom_.videoRect();
    const QRectF frame = video ? QRectF(video->x, video->y, video->width, video->height) : QRectF(rect());
    return fittedPixels(picture, scaledBy(frame, devicePixelRatioF()));
}

// A picture at its own size must have the pointer name the very pixel under it, which the host then finds exactly. A
// scaled one blends its pixels anyway.
QPointF SessionVideoView::pictureSpot(QPointF pointer) const {
    const std::shared_ptr<const Platform::Picture> picture = session_->displayLayer().picture();
    const std::optional<Base::Rect> video = zoom_.videoRect();
    if (!picture || !video) {
        return pointer;
    }
    const QRect target = pictureTarget(*picture);
    if (target.size() != QSize(picture->width, picture->height)) {
        return pointer;
    }
    const double ratio = devicePixelRatioF();
    const QRectF frame = scaledBy(QRectF(video->x, video->y, video->width, video->height), ratio);
    return framePoint(pointer * ratio, target, frame) / ratio;
}

void SessionVideoView::showPicture(Platform::RowRange changedRows) {
    // Painted now, not on a later turn of the event loop.
    const std::shared_ptr<const Platform::Picture> picture = session_->displayLayer().picture();
    if (!picture || pictureTarget(*picture) != paintedTarget_) {
        repaint();
    } else if (!changedRows.isEmpty()) {
        const QRect pixels = affectedPixels(*picture, paintedTarget_, changedRows);
        repaint(scaledBy(pixels, 1 / devicePixelRatioF()).toAlignedRect());
    }
}

void SessionVideoView::sendPointer(QPointF pointer) {
    // A drag that leaves the picture goes on along its edge.
    const Base::Point spot = toPoint(pictureSpot(pointer));
    if (const std::optional<Base::Point> point = zoom_.normalizedPoint(spot, !heldButtons_.empty())) {
        session_->send(Messages::PointerMove{static_cast<float>(point->x), static_cast<float>(point->y)});
    }
}

void SessionVideoView::pressButton(MouseButton button, QPointF pointer) {
    if (zoom_.normalizedPoint(toPoint(pictureSpot(pointer)), false) && heldButtons_.insert(button).second) {
        sendPointer(pointer);
        session_->send(Messages::PointerButton{button, true});
    }
}

void SessionVideoView::releaseButton(MouseButton button) {
    if (heldButtons_.erase(button) > 0) {
        session_->send(Messages::PointerButton{button, false});
    }
}

void SessionVideoView::scroll(QPointF delta, unsigned phase, QPointF pointer) {
    // Only a gesture's first step decides: while the picture is zoomed in, the whole gesture pans it, also where it has
    // reached its edge, so that the host never scrolls under a picture that the user meant to move.
    if (zoom_.scrollTarget(true, phase, AppKitInput::none) == DesktopZoom::ScrollTarget::view) {
        zoomChanged(zoom_.pan(delta.x(), delta.y()), pointer);
    } else {
        sendScroll(AppKitInput::scroll(delta.x(), delta.y(), true, phase, AppKitInput::none), pointer);
    }
}

void SessionVideoView::sendScroll(const std::optional<ScrollEvent>& scroll, QPointF pointer) {
    if (!scroll) {
        return;
    }
    if (scroll->phase == ScrollPhase::began || scroll->phase == ScrollPhase::none) {
        sendPointer(pointer);
    }
    session_->send(Messages::Scroll{*scroll});
}

void SessionVideoView::handleGesture(const QNativeGestureEvent& gesture) {
    refreshZoom();
    const QPointF pointer = gesture.position();
    if (gesture.gestureType() == Qt::ZoomNativeGesture) {
        zoomChanged(zoom_.magnify(gesture.value(), toPoint(pointer)), pointer);
    } else if (gesture.gestureType() == Qt::SmartZoomNativeGesture) {
        zoomChanged(zoom_.smartMagnify(toPoint(pointer)), pointer);
    }
}

bool SessionVideoView::handleKeyEvent(const QKeyEvent& key) {
    if (session_->state().as<SessionStates::Streaming>()) {
        if (key.type() != QEvent::ShortcutOverride) {
            const X11Input::KeyEvent native{key.nativeScanCode(), key.nativeModifiers(), key.type() == QEvent::KeyPress,
                                            key.isAutoRepeat(), key.nativeVirtualKey()};
            for (Message& message : X11Input::key(native, session_->latch().desktop)) {
                session_->send(std::move(message));
            }
        }
        return true;
    }
    // Meant for the remote computer, most likely, in a moment when the connection had dropped.
    const bool isQuit = key.key() == Qt::Key_Q && key.modifiers() == Qt::ControlModifier;
    if (isQuit && key.type() == QEvent::KeyPress && !key.isAutoRepeat()) {
        QApplication::beep();
    }
    return isQuit;
}

void SessionVideoView::releaseInput() {
    session_->latch().releaseAll();
    for (const MouseButton button : std::exchange(heldButtons_, {})) {
        session_->send(Messages::PointerButton{button, false});
    }
    panningFrom_.reset();
}

} // namespace Cavuno
