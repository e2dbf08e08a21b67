#pragma once

class QWidget;

namespace Cavuno::Style {

/// Lets Tab reach `control`, and rings it while it has the focus that the keyboard gave it. The ring lies outside the
/// control and follows corners of `radius`.
void addFocusRing(QWidget* control, double radius);

} // namespace Cavuno::Style
