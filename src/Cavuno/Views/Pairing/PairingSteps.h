#pragma once

#include "Cavuno/Views/Style/Binding.h"

// What the pairing window shows once a device has paired.
namespace Cavuno {

/// `hasTray` tells where the user finds the devices again.
QWidget* pairedStep(const std::string& deviceName, bool hasTray, Style::Action pairAnother, Style::Action close);

/// After the very first pairing: also teaches the gestures of a touch viewer.
QWidget* doneStep(const std::string& deviceName, Style::Action close);

/// The row of buttons along the bottom of the pairing window.
QWidget* footerBar(std::initializer_list<QWidget*> children);

} // namespace Cavuno
