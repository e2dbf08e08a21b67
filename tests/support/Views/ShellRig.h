/*
 * Adds to the host rig the fakes and settings that the application's windows need, and hands them
 * over as one context. That context is built on the first call of `context` and kept, so later
 * calls return the same object. What the windows ask for comes back through its callbacks, which
 * record it in the rig for a test to read.
 */
#pragma once

#include "Cavuno/Views/Shell/MainTab.h"
#include "Cavuno/Views/Shell/ShellContext.h"
#include "support/App/HostRig.h"
#include "support/FakeFloatingWindows.h"
#include "support/FakeShell.h"

namespace Testing {

/// A host on fakes, with all that the application's own windows are given.
class ShellRig : public HostRig {
public:
    using HostRig::HostRig;

    /// Starts the host on first use.
    [[nodiscard]] const Cavuno::ShellContext& context() {
        if (!context_) {
            // The callbacks hold `this`, so the rig must stay in place while the context is in
            // use. `hasTray` is read on each call, so a change made later still counts.
            context_.emplace(Cavuno::ShellContext{
                .model = model(),
                .mainTab = mainTab,
                .application = application,
                .configuration = configuration,
                .defaults = defaults,
                .clipboard = clipboard,
                .captureExclusion = captureExclusion,
                .loginItem = loginItem,
                .shell = otherPrograms,
                .floatingWindows = floatingWindows,
                .hasTray = [this] { return hasTray; },
                .openWindow = [this](Cavuno::Scene scene) { openedWindows.push_back(scene); },
                .quit = [this] { wasAskedToQuit = true; },
            });
        }
        return *context_;
    }

    Cavuno::MainTabSetting mainTab{defaults};
    Platform::Application application{"1.2.0", "34", "/usr/bin/cavuno"};
    Platform::ApplicationConfiguration configuration;
    FakeCaptureExclusion captureExclusion;
    FakeLoginItem loginItem;
    FakeShell otherPrograms;
    FakeFloatingWindows floatingWindows;
    bool hasTray = true;
    std::vector<Cavuno::Scene> openedWindows;

private:
    std::optional<Cavuno::ShellContext> context_;
};

} // namespace Testing
