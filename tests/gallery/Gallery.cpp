/*
 * Photographs staged windows and keeps the list of scenes that stage them. A Scene puts its own
 * address in the list when it is constructed, so it must stay where it is; its play function gets
 * a Studio, which saves a window in light and dark and counts layout faults instead of stopping at
 * them.
 */
#include "Gallery.h"

#include "support/Views/Inspection.h"

#include <QWidget>

#include <fmt/core.h>

#include <stdexcept>

namespace Gallery {

Studio::Studio(std::filesystem::path prefix, int scale, double textScale)
    : stage(executor, textScale), prefix_(std::move(prefix)), scale_(scale) {}

void Studio::capture(const std::string& name, QWidget& window) {
    window.show();
    for (const bool isDark : {false, true}) {
        // Without motion, the loaders show all their dots and the pictures are the same every time.
        stage.desktop.current.update([isDark](Platform::AppearancePreferences& preferences) {
            preferences.prefersDark = isDark;
            preferences.reducesMotion = true;
        });
        stage.settle();
        const std::string file =
            fmt::format("{}-{}-{}@{}x.png", prefix_.string(), name, isDark ? "dark" : "light", scale_);
        if (!window.grab().save(QString::fromStdString(file), nullptr, 80)) {
            throw std::runtime_error("cannot write " + file);
        }
    }
    // Runs once per capture, after both pictures, while the window is still dark.
    for (const std::string& fault : Testing::layoutFaults(window)) {
        fmt::print(stderr, "{}-{}: {}\n", prefix_.filename().string(), name, fault);
        ++faultCount_;
    }
}

void Studio::captureFrontmost(const std::string& name) {
    stage.settle();
    QWidget* window = Testing::ViewStage::frontmost();
    if (!window) {
        throw std::runtime_error("nothing has opened for " + name);
    }
    capture(name, *window);
}

Scene::Scene(std::string name, std::function<void(Studio&)> play, double textScale)
    : name(std::move(name)), play(std::move(play)), textScale(textScale) {
    all().push_back(this);
}

std::vector<const Scene*>& Scene::all() {
    // Built on first use, so scenes can register in whatever order their source files are
    // initialised.
    static std::vector<const Scene*> scenes;
    return scenes;
}

} // namespace Gallery
