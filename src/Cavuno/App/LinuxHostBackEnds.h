#pragma once

#include "Cavuno/Host/HostServices.h"
#include "GlissarkNet/GlissarkNetwork.h"
#include "Platform/Linux/Clipboard/XClipboard.h"
#include "Platform/Linux/Desktop/DBusNotifications.h"
#include "Platform/Linux/Desktop/XPermissions.h"
#include "Platform/Linux/Desktop/XWallpaperSource.h"
#include "Platform/Linux/Images/QtImageCodec.h"
#include "Platform/Linux/Input/XInputSink.h"
#include "Platform/Linux/Input/XInputSources.h"
#include "Platform/Linux/Screen/X11DisplayAwake.h"
#include "Platform/Linux/Screen/X11Displays.h"
#include "Platform/Linux/Screen/X11ScreenCapture.h"
#include "Platform/Linux/Sound/OpusCodec.h"
#include "Platform/Linux/Sound/PulseSound.h"
#include "Platform/Linux/Video/X264Compression.h"

namespace Platform {
class NetworkInterfaces;
}

namespace Cavuno {

/// The real desktop behind a `HostModel`, with the host's two threads. It outlives the model; main thread only.
///
/// Making it undoes what a killed run left on the desktop, so only the one running instance may make it.
/// A service that is missing stops nothing.
///
///     LinuxHostBackEnds backEnds(loop, application, {});
///     HostModel host(backEnds.services(shell));
class LinuxHostBackEnds {
public:
    /// What belongs to the application as a whole. All of it outlives the back ends, and `interfaces` the tasks that
    /// are still posted to the main loop.
    struct Application {
        Platform::Folders folders;
        GlissarkNet::GlissarkNetwork network;
        Platform::UserDefaults& defaults;
        GlissarkNet::SecretKeyStore& secrets;
        Platform::ServiceDiscovery& discovery;
        const Platform::NetworkInterfaces& interfaces;
        Platform::DiagnosticSource& diagnostics;
    };

    /// Which desktop to share. What is left empty is the user's own.
    struct Desktop {
        std::string displayName = {};
        std::string soundServer = {};
        std::string sessionBus = {};
        /// As in $XDG_CURRENT_DESKTOP.
        std::string environment = {};
    };

    LinuxHostBackEnds(Base::EventLoop& loop, Application application, const Desktop& desktop);

    [[nodiscard]] HostServices services(HostShell shell);

    // The viewer role and the windows use these as well.
    Platform::PulseSound sound;
    Platform::OpusCodec soundCodec;
    Platform::XClipboard clipboard;
    Platform::X11ScreenCapture screenCapture;
    Platform::QtImageCodec images;
    Platform::X11Displays displays;

private:
    Base::EventLoop& loop_;
    Application application_;
    Platform::X11DisplayAwake displayAwake_;
    Platform::X264Compression compression_;
    Platform::XInputSink input_;
    Platform::XInputSources inputSources_;
    Platform::XPermissions permissions_;
    Platform::DBusNotifications notifications_;
    Platform::XWallpaperSource wallpapers_;
    Base::EventThread sending_{"wimbra.send"};
    Base::EventThread background_{"wimbra.utility"};
    Base::EventThread keyring_{"wimbra.keyring"};
};

} // namespace Cavuno
