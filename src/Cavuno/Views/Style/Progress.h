#pragma once

#include "Base/Observed.h"
#include "Cavuno/Views/Style/Colors.h"

#include <QBasicTimer>
#include <QProgressBar>

#include <optional>

// Views that show that something is under way. They animate only while they are on screen. Main thread only.
namespace Cavuno::Style {

/// A view that redraws itself thirty times a second, unless the user asked for less motion or its window is wholly
/// covered by others.
class Animation : public QWidget {
protected:
    /// `phase` runs from 0 to 1 every two seconds, in step for all; it is absent for the still form.
    virtual void draw(QPainter& painter, std::optional<double> phase) = 0;

    void paintEvent(QPaintEvent* event) final;
    void timerEvent(QTimerEvent* event) final;

private:
    QBasicTimer nextFrame_;
    Base::Observer uncovering_;
};

/// The brand's loading dots.
class CavunoLoader : public Animation {
public:
    using Surface = Appearance;

    /// Without a surface, the loader takes it from its surroundings.
    CavunoLoader(std::optional<Surface> surface, int width);

protected:
    void draw(QPainter& painter, std::optional<double> phase) override;

private:
    std::optional<Surface> surface_;
};

/// A small turning ring, hidden from assistive technology.
QWidget* spinner(int size = 16);

/// A thin bar as wide as is offered.
class ProgressBar : public QProgressBar {
public:
    explicit ProgressBar(Color tint = Colors::apricot, int thickness = 6);

    /// From 0 to 1.
    void setFraction(double fraction);
    void setTint(Color tint);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color tint_;
};

} // namespace Cavuno::Style
