/*
 * Builds input widgets on Qt's own check box, radio button and line edit. The switch and the
 * segments paint themselves and are tied to a read and write pair: a binding pushes the value in
 * through setChecked, and the toggled signal carries a change out. Since setChecked also emits
 * toggled, the handlers compare with read() before writing, which stops an update from echoing
 * back as a user's choice.
 */
#include "Cavuno/Views/Style/Controls.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/FocusRing.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Style/Theme.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QVariantAnimation>

namespace Cavuno::Style {
namespace {

// QCheckBox supplies the state, keyboard handling and signals, while paintEvent replaces its whole
// appearance. The animation only drives the knob's position and never the checked state.
class Switch : public QCheckBox {
public:
    Switch() {
        setFixedSize(38, 22);
        addFocusRing(this, capsule);
        slide_.setDuration(120);
        slide_.setEasingCurve(QEasingCurve::OutCubic);
        connect(&slide_, &QVariantAnimation::valueChanged, this, [this] { update(); });
        connect(this, &QCheckBox::toggled, this, [this](bool isOn) { slide(isOn); });
    }

protected:
    // QCheckBox would accept clicks only on its standard indicator and label, which aren't what is
    // drawn here.
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacityOf(*this));
        const Color track = isChecked() ? Colors::apricot : Colors::secondary.opacity(0.32);
        Surface{.fill = track, .radius = capsule, .followsContrast = true}.paint(painter, rect(), palette());

        const bool isSliding = slide_.state() == QAbstractAnimation::Running;
        // At rest the knob follows the checked state, so a change without animation needs no extra
        // work. At 38 by 22 the knob is 18 across and travels 16: its left edge is at 2 when off,
        // 10 halfway and 18 when on, leaving 2 pixels at either end.
        const double position = isSliding ? slide_.currentValue().toDouble() : isChecked() ? 1 : 0;
        const QRectF knob(2 + position * (width() - height()), 2, height() - 4, height() - 4);
        Shadow{.opacity = 0.25, .blur = 1.5, .dy = 0.5}.paint(painter, knob, capsule);
        painter.fillPath(roundedRect(knob, capsule), Qt::white);
    }

private:
    void slide(bool isOn) {
        // Stopping first matters even when no new slide starts, because paintEvent would otherwise
        // go on using the old animation's value. A toggle in mid-slide starts again from the far
        // end.
        slide_.stop();
        if (isVisible() && !Theme::preferences().reducesMotion) {
            slide_.setStartValue(isOn ? 0.0 : 1.0);
            slide_.setEndValue(isOn ? 1.0 : 0.0);
            slide_.start();
        }
    }

    QVariantAnimation slide_;
};

class Segment : public QRadioButton {
public:
    explicit Segment(std::string_view title) : QRadioButton(literalTitle(title)) {
        setFont(Fonts::body.medium().resolve());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        addFocusRing(this, capsule);
    }

    [[nodiscard]] QSize sizeHint() const override {
        // Leaves 16 pixels on each side of the title. The text is measured with the same mnemonic
        // flag it is painted with, so the two widths agree.
        return {fontMetrics().size(Qt::TextHideMnemonic, text()).width() + 32, scaled(28)};
    }

protected:
    [[nodiscard]] bool hitButton(const QPoint& position) const override { return rect().contains(position); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (isChecked()) {
            constexpr Color fill = Color::adaptive(Colors::creamRaised, Colors::cream.opacity(0.14));
            constexpr Color border = Color::adaptive(Colors::creamBorder, Colors::clear);
            Surface{.fill = fill, .radius = capsule, .border = border, .followsContrast = true}.paint(painter, rect(),
                                                                                                      palette());
        }
        painter.setPen(resolve(isChecked() || underMouse() ? Colors::primary : Colors::secondary, *this));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextHideMnemonic, text());
    }
};

} // namespace

QWidget* toggleSwitch(std::string_view title, std::function<bool()> read, std::function<void(bool)> write) {
    auto* control = spokenAs(title, new Switch);
    Style::bind(control, [control, read] { control->setChecked(read()); });
    // If read() stays false when the user switches on, write(true) is called and setChecked(false)
    // springs the switch back. That emits toggled(false), which now equals read(), so the exchange
    // ends there.
    QObject::connect(control, &QCheckBox::toggled, control, [control, read, write](bool isOn) {
        if (isOn != read()) {
            write(isOn);
            control->setChecked(read());
        }
    });
    return control;
}

QWidget* segmentedControl(std::string_view title, const std::vector<std::string>& choices, std::function<int()> read,
                          std::function<void(int)> write) {
    Stack* control =
        row({.spacing = 2, .padding = 3, .surface = {.fill = Colors::wash.opacity(0.1), .radius = capsule}});
    QList<Segment*> segments;
    for (const std::string& choice : choices) {
        segments.append(new Segment(choice));
        control->add(segments.back());
    }
    const auto show = [segments, read] {
        // value() gives null for an index out of range, such as -1, and the segments then keep
        // their current state.
        if (Segment* chosen = segments.value(read())) {
            chosen->setChecked(true);
        }
    };
    Style::bind(control, show);
    for (int index = 0; index < segments.size(); ++index) {
        QObject::connect(segments[index], &QRadioButton::toggled, control, [=](bool isOn) {
            // A change of choice also emits toggled from the segment being switched off, so only
            // the one switched on may write. Calling show() afterwards restores the old segment if
            // the write wasn't taken up.
            if (isOn && index != read()) {
                write(index);
                show();
            }
        });
    }
    accessibleTraits(control).role = QAccessible::Grouping;
    return spokenAs(title, uncompressed(control));
}

QLineEdit* textField(std::string_view title, std::string_view placeholder) {
    // Unlike the other controls, the field has no binding: the caller reads and sets its text, and
    // has to give it a parent.
    auto* field = new QLineEdit;
    field->setPlaceholderText(toQString(placeholder));
    return spokenAs(title, field);
}

} // namespace Cavuno::Style
