#pragma once

#include <QAccessible>

#include <string>
#include <string_view>
#include <vector>

// Looks at windows as assistive technology and a careful eye would.
namespace Testing {

/// The names in the accessibility tree under `root`, in reading order. What is not visible is left out.
[[nodiscard]] std::vector<std::string> spokenNames(QWidget& root);

/// The first visible element under `root` with that name, or null. A name that ends in `*` is a prefix.
[[nodiscard]] QAccessibleInterface* findElement(QWidget& root, std::string_view name);

/// Performs an action of the first such element that has any; by default its first. Throws when there is none.
void perform(QWidget& root, std::string_view name, std::string_view action = {});

/// Describes each text that is cut off, view that sticks out of its parent, and symbol without a drawing.
[[nodiscard]] std::vector<std::string> layoutFaults(const QWidget& root);

} // namespace Testing
