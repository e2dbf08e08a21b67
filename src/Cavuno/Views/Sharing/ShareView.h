#pragma once

#include "Cavuno/Views/Shell/ShellContext.h"

class QWidget;

namespace Cavuno {

/// The main window's page about this computer: its status and permissions, and who may control it.
QWidget* shareView(const ShellContext& context);

} // namespace Cavuno
