/*
 * Draws loading indicators that move with a clock, and a thin progress bar. An Animation's paint
 * takes the phase from the current time, hands it to the subclass's draw and, unless motion is
 * reduced, arms a timer for one more frame. The timer asks for a repaint or, while the window is
 * covered, waits for it to show again. No position is stored between frames, so skipped frames do
 * no harm. The bar runs no timer.
 */
#include "Cavuno/Views/Style/Progress.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Surface.h"
#include "Cavuno/Views/Style/Theme.h"
#include "WimbraKit/Presentation/LoaderDots.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace Cavuno::Style {
namespace {

using WimbraKit::LoaderDot;

constexpr int frameMilliseconds = 34;
constexpr int barSteps = 1000;

class Spinner : public Animation {
protected:
    void draw(QPainter& painter, std::optional<double> phase) override {
        constexpr int fullTurn = 360 * 16;
        // The pen is 2 wide, so 1 falls outside the path; the other 0.5 leaves room for the
        // smoothed edge.
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(resolve(Colors::secondary.opacity(0.25), *this), 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(resolve(Colors::secondary, *this), 2, Qt::SolidLine, Qt::RoundCap));
        // QPainter counts in sixteenths of a degree, and negative angles run clockwise: phase 0.25
        // gives -2880, half a turn. Two whole turns per phase let the end meet the start without a
        // jump.
        painter.drawArc(ring, qRound(-2 * fullTurn * phase.value_or(0)), fullTurn / 4);
    }
};

} // namespace

void Animation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (Theme::preferences().reducesMotion) {
        draw(painter, std::nullopt);
        return;
    }
    draw(painter, LoaderDot::phase(Theme::executor().date()));
    // Each painting asks for the next, so a view that is hidden or scrolled away costs nothing.
    nextFrame_.start(frameMilliseconds, this);
}

void Animation::timerEvent(QTimerEvent*) {
    // A QBasicTimer repeats until it is stopped; the next start is left to paintEvent.
    nextFrame_.stop();
    const WId shownIn = window()->internalWinId();
    const auto isCovered = [shownIn] { return Theme::coveredWindows().isCovered(shownIn); };
    if (!isCovered()) {
        uncovering_ = {};
        update();
        return;
    }
    // The toolkit would paint frames that nobody sees, as behind a session's full-size picture. Once some of the window
    // shows again, the drawing goes on from where the clock has got to.
    uncovering_ = Base::Observer::onChange(Theme::executor(), isCovered, [this](bool covered) {
        // No timer runs while covered; this update leads to paintEvent, which arms it again.
        if (!covered) {
            update();
        }
    });
}

CavunoLoader::CavunoLoader(std::optional<Surface> surface, int width) : surface_(surface) {
    setFixedSize(width, qCeil(width * LoaderDot::boxHeight / LoaderDot::boxWidth));
    spokenAs(Base::localized("Loading"), this);
    accessibleTraits(this) = {.role = QAccessible::Animation, .isBusy = true};
}

void CavunoLoader::draw(QPainter& painter, std::optional<double> phase) {
    const double scale = width() / LoaderDot::boxWidth;
    const Appearance surface = surface_.value_or(appearanceOf(palette()));
    painter.setPen(Qt::NoPen);
    for (const LoaderDot& dot : LoaderDot::all()) {
        // Compares addresses, so all() must give the same objects on every call.
        const Color color = &dot == &LoaderDot::all().back() ? Colors::primary : Colors::apricot;
        painter.setBrush(resolve(color.opacity(phase ? dot.opacity(*phase) : dot.stillOpacity()), surface));
        painter.drawEllipse({scale * (dot.cx - LoaderDot::boxLeft), height() / 2.0}, scale * dot.r, scale * dot.r);
    }
}

QWidget* spinner(int size) {
    auto* ring = new Spinner;
    ring->setFixedSize(size, size);
    return decorative(ring);
}

ProgressBar::ProgressBar(Color tint, int thickness) : tint_(tint) {
    setRange(0, barSteps);
    setValue(0);
    setTextVisible(false);
    setFixedHeight(thickness);
}

void ProgressBar::setFraction(double fraction) {
    // Negative fractions and NaN fail the comparison and give 0; 0.5 gives 500, and 1.7 is capped
    // to 1000.
    setValue(fraction > 0 ? qRound(std::min(fraction, 1.0) * barSteps) : 0);
    // QProgressBar may skip the repaint for a step that its style finds too small to matter.
    update();
}

void ProgressBar::setTint(Color tint) {
    tint_ = tint;
    update();
}

QSize ProgressBar::sizeHint() const {
    return minimumSizeHint();
}

QSize ProgressBar::minimumSizeHint() const {
    return {24, height()};
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Surface{.fill = Colors::primary.opacity(0.1), .radius = capsule}.paint(painter, rect(), palette());
    if (value() > 0) {
        // At least as long as the bar is high, so that the ends stay round: 10 steps on a bar 200
        // wide and 6 high draw 6, not 2.
        const double length = std::max<double>(height(), static_cast<double>(width()) * value() / barSteps);
        Surface{.fill = tint_, .radius = capsule}.paint(painter, QRectF(0, 0, length, height()), palette());
    }
}

} // namespace Cavuno::Style
