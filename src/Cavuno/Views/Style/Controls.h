#pragma once

#include "Cavuno/Views/Style/Binding.h"

#include <string>
#include <vector>

class QLineEdit;

// Controls that show a value and let the user change it. Main thread only.
//
// Each shows what its `read` function gives, as a binding, and hands the user's choice to `write`. A choice that
// `write` does not take up springs back.
namespace Cavuno::Style {

/// The switch alone, without a visible label. `title` is what assistive technology reads.
QWidget* toggleSwitch(std::string_view title, std::function<bool()> read, std::function<void(bool)> write);

/// A few exclusive choices side by side, identified by their index.
QWidget* segmentedControl(std::string_view title, const std::vector<std::string>& choices, std::function<int()> read,
                          std::function<void(int)> write);

/// A one-line field as wide as is offered. `title` is what assistive technology reads.
QLineEdit* textField(std::string_view title, std::string_view placeholder);

} // namespace Cavuno::Style
