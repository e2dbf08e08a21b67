#pragma once

#include "Base/Executor.h"
#include "Platform/Application.h"
#include "Platform/ApplicationConfiguration.h"
#include "Platform/HTTPClient.h"
#include "Platform/Shell.h"
#include "Platform/UserDefaults.h"

namespace Cavuno {

/// What updating needs from outside. All of it outlives the `Updater`.
struct UpdateServices {
    /// The main thread's.
    Base::Executor& executor;
    /// For checking and writing the downloaded file.
    Base::Executor& background;

    const Platform::Application& application;
    const Platform::ApplicationConfiguration& configuration;
    Platform::UserDefaults& defaults;
    Platform::HTTPClient& http;
    Platform::Shell& shell;

    /// Quits in good order and starts the program again.
    std::function<void()> relaunch;
};

} // namespace Cavuno
