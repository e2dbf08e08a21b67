#pragma once

#include "support/Views/ViewStage.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The development gallery. Each source file of this folder stages one family of windows:
//
//     const Gallery::Scene scene("settings", [](Gallery::Studio& studio) {
//         SettingsWindow window(…);
//         studio.capture("defaults", window);
//     });
namespace Gallery {

class Studio {
public:
    Studio(std::filesystem::path prefix, int scale, double textScale);

    /// Shows `window` and saves it as <scene>-<name>-<light|dark>@<scale>x.png.
    void capture(const std::string& name, QWidget& window);

    /// The same for the menu, sheet or alert that has just opened.
    void captureFrontmost(const std::string& name);

    [[nodiscard]] int faultCount() const { return faultCount_; }

    Testing::ManualExecutor executor;
    Testing::ViewStage stage;

private:
    std::filesystem::path prefix_;
    int scale_;
    int faultCount_ = 0;
};

/// Adds itself to the gallery; define it at namespace scope.
struct Scene {
    Scene(std::string name, std::function<void(Studio&)> play, double textScale = 1);

    [[nodiscard]] static std::vector<const Scene*>& all();

    std::string name;
    std::function<void(Studio&)> play;
    double textScale;
};

} // namespace Gallery
