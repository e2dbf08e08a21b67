#pragma once

#include "Platform/Application.h"
#include "Platform/ApplicationConfiguration.h"
#include "Platform/CaptureExclusion.h"
#include "Platform/Clipboard.h"
#include "Platform/FloatingWindows.h"
#include "Platform/LoginItem.h"
#include "Platform/Shell.h"
#include "Platform/UserDefaults.h"

#include <functional>

namespace Cavuno {

class HostModel;
class MainTabSetting;

/// The windows of which there is at most one.
enum class Scene { main, pair, pairRequest, permissions, pressureTest, settings };

/// What the application's own windows are given. All of it outlives them.
struct ShellContext {
    HostModel& model;
    MainTabSetting& mainTab;

    const Platform::Application& application;
    const Platform::ApplicationConfiguration& configuration;
    Platform::UserDefaults& defaults;
    Platform::Clipboard& clipboard;
    Platform::CaptureExclusion& captureExclusion;
    Platform::LoginItem& loginItem;
    Platform::Shell& shell;
    Platform::FloatingWindows& floatingWindows;

    /// Whether the desktop has a tray for Cavuno's icon now. Trays come and go, at login and when a panel restarts.
    std::function<bool()> hasTray = {};

    /// Opens the window, or brings it forward.
    std::function<void(Scene)> openWindow = {};
    /// Empty when there is no updater.
    std::function<void()> checkForUpdates = {};
    std::function<void()> quit = {};

    /// A button's action that opens `scene`.
    [[nodiscard]] std::function<void()> opening(Scene scene) const {
        return [this, scene] { openWindow(scene); };
    }
};

} // namespace Cavuno
