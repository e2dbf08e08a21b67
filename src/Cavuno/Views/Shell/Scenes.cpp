#include "Cavuno/Views/Shell/Scenes.h"

#include "Cavuno/Views/Pairing/PairRequestView.h"
#include "Cavuno/Views/Pairing/PairingView.h"
#include "Cavuno/Views/Sharing/HostSettingsView.h"
#include "Cavuno/Views/Sharing/PermissionsView.h"
#include "Cavuno/Views/Sharing/PressureTestView.h"
#include "Cavuno/Views/Shell/MainWindow.h"

#include <QShortcut>

namespace Cavuno {
namespace {

/// The update panel knows the windows by these.
const char* identifier(Scene scene) {
    switch (scene) {
    case Scene::main: return "main";
    case Scene::pair: return "pair";
    case Scene::pairRequest: return "pair-request";
    case Scene::permissions: return "permissions";
    case Scene::pressureTest: return "pressure-test";
    case Scene::settings: break;
    }
    return "settings";
}

} // namespace

Scenes::Scenes(const ShellContext& context, Viewer& viewer)
    : context_(context), viewer_(viewer), sessionWindows_(viewer) {}

Scenes::~Scenes() {
    for (const auto& [scene, open] : windows_) {
        if (open) {
            open->close();
            delete open;
        }
    }
}

void Scenes::open(Scene scene) {
    Style::Window* shown = window(scene);
    if (!shown) {
        shown = make(scene);
        shown->setObjectName(identifier(scene));
        shown->setAttribute(Qt::WA_DeleteOnClose);
        addCommands(*shown);
        windows_[scene] = shown;
    }
    shown->present();
}

void Scenes::openLink(const std::string& url) {
    open(Scene::main);
    static_cast<MainWindow*>(window(Scene::main))->openLink(url);
}

Style::Window* Scenes::window(Scene scene) const {
    // One that has closed is hidden until Qt gets round to deleting it.
    const auto found = windows_.find(scene);
    return found != windows_.end() && found->second && found->second->isVisible() ? found->second.get() : nullptr;
}

Style::Window* Scenes::make(Scene scene) {
    switch (scene) {
    case Scene::main: return new MainWindow(context_, viewer_, sessionWindows_);
    case Scene::pair: return new PairingView(context_);
    case Scene::pairRequest: return new PairRequestView(context_.model);
    case Scene::permissions: return new PermissionsView(context_.model);
    case Scene::pressureTest: return new PressureTestView;
    case Scene::settings: break;
    }
    return new HostSettingsView(context_);
}

/// What an application menu would offer.
void Scenes::addCommands(Style::Window& window) const {
    new QShortcut(Qt::CTRL | Qt::Key_Comma, &window, &window, context_.opening(Scene::settings));
    new QShortcut(Qt::CTRL | Qt::Key_W, &window, &window, &QWidget::close);
    new QShortcut(Qt::CTRL | Qt::Key_Q, &window, &window, context_.quit);
}

} // namespace Cavuno
