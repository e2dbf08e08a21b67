/*
 * Shows a window with a drawing area above a read-only log, and writes a line for the mouse and
 * pen events that the area takes. The canvas turns an event into text with `numberOf` and
 * `describe`, then hands it to the callback it was built with, which appends it to the log. Pen
 * lines carry the reported pressure and tilt, while mouse lines carry just 1 or 0. The log keeps
 * the newest 200 lines.
 */
#include "Cavuno/Views/Sharing/PressureTestView.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Binding.h"
#include "Cavuno/Views/Style/Text.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabletEvent>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;

constexpr int maxLines = 200;
constexpr double fullTiltDegrees = 60;

/// The numbers by which every build's pressure test names its events.
enum class EventNumber { mouseDown = 1, mouseUp = 2, mouseDragged = 6, tabletPoint = 23, tabletProximity = 24 };

// The number comes first and the pressure has two decimals: a left press by mouse reads "1 mouse
// pressure=1.00".
std::string describe(EventNumber number, std::string_view subtype, double pressure) {
    return fmt::format("{} {} pressure={:.2f}", static_cast<int>(number), subtype, pressure);
}

// Qt's `button()` names the button that changed, and `buttons()` those held after the change. A
// press therefore finds its button among the held ones and a release does not. A move changes no
// button, so it is a drag while something is held and a hover otherwise.
EventNumber numberOf(const QSinglePointEvent& event) {
    if (event.button() != Qt::NoButton) {
        return event.buttons().testFlag(event.button()) ? EventNumber::mouseDown : EventNumber::mouseUp;
    }
    return event.buttons() == Qt::NoButton ? EventNumber::tabletPoint : EventNumber::mouseDragged;
}

/// Turns each event that it gets into a line.
class PressureCanvasView final : public Stack {
public:
    explicit PressureCanvasView(std::function<void(const std::string&)> log)
        : Stack(Qt::Vertical, {.surface = card(8)}), log_(std::move(log)) {
        // Without tracking, Qt reports pen moves just while the pen touches, and hovering would
        // leave no lines.
        setTabletTracking(true);
        // Proximity belongs to no window, so Qt sends it to the application.
        onEvent(qApp, QEvent::TabletEnterProximity, this, [this] { logProximity(true); });
        onEvent(qApp, QEvent::TabletLeaveProximity, this, [this] { logProximity(false); });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { logMouse(*event); }
    void mouseMoveEvent(QMouseEvent* event) override { logMouse(*event); }
    void mouseReleaseEvent(QMouseEvent* event) override { logMouse(*event); }

    void tabletEvent(QTabletEvent* event) override {
        // Qt follows an ignored pen event with a made-up mouse event, which would log the same
        // movement twice.
        event->accept();
        // Qt gives tilt in degrees, so 30 degrees is logged as 0.50 and -60 as -1.00.
        log_(fmt::format("{} tilt=({:.2f}, {:.2f})", describe(numberOf(*event), "tabletPoint", event->pressure()),
                         event->xTilt() / fullTiltDegrees, event->yTilt() / fullTiltDegrees));
    }

private:
    void logMouse(const QMouseEvent& event) const {
        const bool isDown = event.buttons().testFlag(Qt::LeftButton);
        // Lets through the left button's press and release, and moves while it is held. Hovering
        // and changes of other buttons are dropped.
        if (event.button() == Qt::LeftButton || (event.button() == Qt::NoButton && isDown)) {
            log_(describe(numberOf(event), "mouse", isDown ? 1 : 0));
        }
    }

    void logProximity(bool isEntering) const {
        log_(fmt::format("{} entering={}", describe(EventNumber::tabletProximity, "tabletProximity", 0), isEntering));
    }

    std::function<void(const std::string&)> log_;
};

/// Adds `line` at the bottom and shows it. Once the list is full its rows keep their places, and the lines move up
/// through them: at the bottom, the newest stays in sight.
void append(QPlainTextEdit& lines, const std::string& line) {
    QScrollBar& scrolled = *lines.verticalScrollBar();
    // Both values must be read before the append, which can change the line count and the scroll
    // position.
    const bool isFull = lines.blockCount() == maxLines;
    const int position = scrolled.value();
    lines.appendPlainText(toQString(line));
    scrolled.setValue(isFull ? position : scrolled.maximum());
}

} // namespace

PressureTestView::PressureTestView() {
    auto* lines = new QPlainTextEdit;
    lines->setReadOnly(true);
    lines->setFrameShape(QFrame::NoFrame);
    lines->viewport()->setAutoFillBackground(false);
    lines->setFont(Fonts::caption.monospaced().resolve());
    lines->setMaximumBlockCount(maxLines);
    lines->setMinimumHeight(160);

    // The canvas keeps a plain pointer to the log, so it must not report events once the log is
    // gone.
    auto* canvas = new PressureCanvasView([lines](const std::string& line) { append(*lines, line); });
    canvas->setMinimumHeight(240);

    setTitle(localized("Pressure Test"));
    setMinimumSize(480, 480);
    resize(minimumSize());
    setContent(column({.padding = 16}, {
                                           text(localized("Draw here with Apple Pencil from your iPad.")),
                                           fillWidth(fillHeight(spokenAs(localized("Drawing area"), canvas))),
                                           fillWidth(fillHeight(spokenAs(localized("Events"), lines))),
                                       }));
}

} // namespace Cavuno
