/*
 * Shows a QFocusFrame around a control while it holds focus that came from the keyboard. An event
 * filter owned by the control creates the frame on focus in and drops it on focus out, and
 * ControlStyle paints it using the radius property stored here.
 */
#include "Cavuno/Views/Style/FocusRing.h"

#include "Cavuno/Views/Style/ControlStyle.h"

#include <QFocusEvent>
#include <QFocusFrame>
#include <QPointer>

namespace Cavuno::Style {
namespace {

class FocusRing : public QObject {
public:
    explicit FocusRing(QWidget* control) : QObject(control), control_(control) {}
    // The frame is no longer the control's child by then, so it wouldn't be destroyed along with
    // it.
    ~FocusRing() override { remove(); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            remove();
        } else if (event->type() == QEvent::FocusIn && !frame_ &&
                   control_->window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            frame_ = new QFocusFrame(control_);
            frame_->setWidget(control_);
        }
        return false;
    }

private:
    void remove() {
        // The frame has moved up to the window, whose children may be in the middle of being walked.
        if (frame_) {
            frame_->setWidget(nullptr);
            frame_->deleteLater();
            frame_.clear();
        }
    }

    QWidget* control_;
    QPointer<QFocusFrame> frame_;
};

} // namespace

void addFocusRing(QWidget* control, double radius) {
    // The property doubles as the mark that a filter is installed, so it must be tested before it
    // is set. Calling again only changes the radius.
    if (!control->property(focusRadiusProperty).isValid()) {
        control->installEventFilter(new FocusRing(control));
    }
    control->setProperty(focusRadiusProperty, radius);
    control->setFocusPolicy(Qt::TabFocus);
}

} // namespace Cavuno::Style
