#pragma once

#include "Base/Observed.h"
#include "Base/UUID.h"

#include <QPointer>

#include <map>

namespace Cavuno {

class SessionWindow;
class Viewer;

/// The session windows, at most one for each computer. It opens one by itself whenever the viewer starts a session.
/// The application has one, made after the theme and the viewer. Main thread only.
class SessionWindows {
public:
    explicit SessionWindows(Viewer& viewer);
    ~SessionWindows();

    /// Brings the computer's window to the front, opening it if need be. Does nothing unless it has the session.
    void open(const Base::UUID& hostID);

    /// Null unless it is open.
    [[nodiscard]] SessionWindow* window(const Base::UUID& hostID) const;

private:
    Viewer& viewer_;
    std::map<Base::UUID, QPointer<SessionWindow>> windows_;
    Base::Observer opener_;
};

} // namespace Cavuno
