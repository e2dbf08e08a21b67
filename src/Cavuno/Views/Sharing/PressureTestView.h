#pragma once

#include "Cavuno/Views/Style/Window.h"

namespace Cavuno {

/// Lists the pointer and pen events that reach this computer, with their pressure and tilt. Main thread only.
class PressureTestView final : public Style::Window {
public:
    PressureTestView();
};

} // namespace Cavuno
