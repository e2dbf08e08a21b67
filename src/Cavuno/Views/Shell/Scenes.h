#pragma once

#include "Cavuno/Views/Session/SessionWindows.h"
#include "Cavuno/Views/Shell/ShellContext.h"

#include <QPointer>

#include <map>

namespace Cavuno {

namespace Style {
class Window;
}

/// Owns the application's windows. Each is made when it opens and dropped, with its state, when it closes.
/// Main thread only.
class Scenes {
public:
    Scenes(const ShellContext& context, Viewer& viewer);
    ~Scenes();

    /// Opens the window, or brings it forward.
    void open(Scene scene);

    /// Hands a link from another program to the main window.
    void openLink(const std::string& url);

    /// Null unless it is open.
    [[nodiscard]] Style::Window* window(Scene scene) const;

private:
    [[nodiscard]] Style::Window* make(Scene scene);
    void addCommands(Style::Window& window) const;

    const ShellContext& context_;
    Viewer& viewer_;
    SessionWindows sessionWindows_;
    std::map<Scene, QPointer<Style::Window>> windows_;
};

} // namespace Cavuno
