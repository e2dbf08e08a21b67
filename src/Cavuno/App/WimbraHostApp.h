#pragma once

#include "Cavuno/App/LinuxHostBackEnds.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Input/InputPreferences.h"
#include "Cavuno/Views/Session/Viewer.h"
#include "Cavuno/Views/Shell/MainTab.h"
#include "Cavuno/Views/Shell/MenuBarLabel.h"
#include "Cavuno/Views/Shell/Scenes.h"
#include "Cavuno/Views/Style/Theme.h"
#include "Cavuno/Views/Updates/UpdateScenes.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "Platform/Linux/Desktop/AutostartLoginItem.h"
#include "Platform/Linux/Desktop/PortalAppearance.h"
#include "Platform/Linux/Desktop/XCoveredWindows.h"
#include "Platform/Linux/Desktop/XFloatingWindows.h"
#include "Platform/Linux/Desktop/XdgShell.h"
#include "Platform/Linux/Files/CrashRecorder.h"
#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Network/AvahiServiceDiscovery.h"
#include "Platform/Linux/Network/SystemNetworkInterfaces.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "Platform/Linux/Web/QtHTTPClient.h"

namespace Cavuno {

/// The running application: the one place where the real back ends are made and handed to the models, and the models to
/// the windows. Destroying it gives back whatever a session has changed. Main thread only.
class WimbraHostApp {
public:
    WimbraHostApp(Base::EventLoop& loop, const Platform::Application& application, const Platform::Folders& folders);

    /// The user has started the application again, perhaps to open links.
    void activate(const std::vector<std::string>& links);

    [[nodiscard]] bool wantsRelaunch() const { return wantsRelaunch_; }

private:
    [[nodiscard]] HostShell hostShell();
    [[nodiscard]] ClientEnvironment clientEnvironment(const Platform::Folders& folders);
    [[nodiscard]] UpdateServices updateServices();
    [[nodiscard]] ShellContext shellContext();
    void prepareRelaunch();

    Base::EventLoop& loop_;
    const Platform::Application& application_;
    bool wantsRelaunch_ = false;

    // The platform.
    const Platform::ApplicationConfiguration configuration_;
    Platform::CrashRecorder crashes_;
    Platform::FileUserDefaults defaults_;
    Platform::SecretServiceKeychain keychain_;
    GlissarkNet::SecretKeyStore secrets_{keychain_};
    Platform::SystemNetworkInterfaces interfaces_;
    Platform::AvahiServiceDiscovery discovery_{loop_};
    LinuxHostBackEnds backEnds_;
    Platform::LibavDecoding decoding_;
    Platform::AutostartLoginItem loginItem_;
    Platform::XdgShell shell_;
    Platform::PortalAppearance appearance_;
    Platform::XFloatingWindows floatingWindows_;
    Platform::XCoveredWindows coveredWindows_;
    Platform::QtHTTPClient http_;
    Base::EventThread installer_{"installer"};

    /// Between the two, so that the tasks which the models cancel unwind while the platform is still there.
    Base::Hold unwinding_{[this] { loop_.drain(); }};

    // The models.
    HostModel model_;
    InputPreferences inputPreferences_{defaults_};
    Viewer viewer_;
    MainTabSetting mainTab_{defaults_};

    // The windows.
    Style::Theme theme_{loop_, appearance_, coveredWindows_};
    UpdateScenes updates_{updateServices(), floatingWindows_};
    const ShellContext context_ = shellContext();
    Scenes scenes_{context_, viewer_};
    MenuBarLabel menuBarLabel_{context_};
};

} // namespace Cavuno
