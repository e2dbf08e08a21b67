#pragma once

#include "Cavuno/Views/Style/Window.h"

#include <QPointer>

class QLineEdit;

namespace Cavuno {

class Viewer;
struct PendingInvite;

/// A link that the application was asked to open, until the add-computer sheet takes it.
using OpenedLink = Base::Observed<std::optional<std::string>>;

/// Pairs with a computer by its link, once the user has compared the fingerprint. Main thread only.
class AddComputerSheet : public Style::Sheet {
public:
    /// Shows itself, and reads `openedLink` at once whenever that holds a link.
    AddComputerSheet(QWidget* parent, Viewer& viewer, OpenedLink& openedLink);

private:
    [[nodiscard]] QWidget* makeContent();
    void readLink();
    void confirm(const PendingInvite& pending);
    void pair(const PendingInvite& pending);

    Viewer& viewer_;
    QLineEdit* field_;
    Base::Observed<std::optional<std::string>> linkError_;
    QPointer<QWidget> confirmation_;
};

} // namespace Cavuno
