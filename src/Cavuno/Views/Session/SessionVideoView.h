#pragma once

#include "Cavuno/Views/Session/ScrollPhases.h"
#include "Platform/Picture.h"
#include "WimbraKit/Presentation/DesktopZoom.h"
#include "WimbraKit/Protocol/InputEvents.h"

#include <QWidget>

#include <memory>
#include <set>

class QNativeGestureEvent;

namespace Cavuno {

class ClientSession;

/// Shows a session's picture and sends it the input made on it. Main thread only.
///
/// Zoom and pan stay on this side. A touchpad pinches, and its scrolling pans the picture while it is zoomed in.
/// A wheel always scrolls the host, unless Ctrl and Shift are held: it then zooms, dragging with it pressed pans, and
/// double-clicking it switches between twice the size and the fit.
///
/// The picture has no pointer in it, so this desktop's own stays visible and stands for the host's.
class SessionVideoView : public QWidget {
public:
    /// `onClose` runs when the view's window closes, after held input has been released.
    SessionVideoView(std::shared_ptr<ClientSession> session, std::function<void()> onClose);

    /// Lays `overlay` over the whole view.
    void setOverlay(QWidget* overlay);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void refreshZoom();
    void zoomChanged(bool didChange, QPointF pointer);
    [[nodiscard]] QRect pictureTarget(const Platform::Picture& picture) const;
    /// The point of the zoom's picture that lies under `pointer` as the picture is painted.
    [[nodiscard]] QPointF pictureSpot(QPointF pointer) const;
    void showPicture(Platform::RowRange changedRows);

    void sendPointer(QPointF pointer);
    void pressButton(WimbraKit::MouseButton button, QPointF pointer);
    void releaseButton(WimbraKit::MouseButton button);
    void scroll(QPointF delta, unsigned phase, QPointF pointer);
    void sendScroll(const std::optional<WimbraKit::ScrollEvent>& scroll, QPointF pointer);
    void handleGesture(const QNativeGestureEvent& gesture);
    bool handleKeyEvent(const QKeyEvent& key);
    void releaseInput();

    std::shared_ptr<ClientSession> session_;
    std::function<void()> onClose_;
    WimbraKit::DesktopZoom zoom_;
    std::set<WimbraKit::MouseButton> heldButtons_;
    /// Where the pointer last was, while the user drags the picture.
    std::optional<QPointF> panningFrom_;
    /// Where the picture was last painted, in device pixels.
    QRect paintedTarget_;
    ScrollPhases scrollPhases_;
    Base::Hold pictures_;
};

} // namespace Cavuno
