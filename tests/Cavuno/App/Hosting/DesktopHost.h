#pragma once

#include "Cavuno/App/LinuxHostBackEnds.h"
#include "Cavuno/Host/HostModel.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "Platform/Linux/Files/CrashRecorder.h"
#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Network/AvahiServiceDiscovery.h"
#include "Platform/Linux/Network/SystemNetworkInterfaces.h"
#include "Platform/Linux/X11/XConnection.h"
#include "support/App/ScriptedViewer.h"
#include "support/CapturedLog.h"
#include "support/FakeKeychain.h"
#include "support/FakeServiceDiscovery.h"
#include "support/NetworkNamespace.h"
#include "support/TestAvahi.h"
#include "support/TestBus.h"
#include "support/TestDisplay.h"
#include "support/TestSoundServer.h"

namespace Testing {

/// The host on its real back ends, with an X server, a sound server and a network of its own, and a cable to the
/// network that its viewers are on. The desktop is looked at from outside, as another program would.
class DesktopHost {
public:
    using Viewer = std::unique_ptr<ScriptedViewer>;

    /// Without a keychain the secrets are kept in memory.
    explicit DesktopHost(const TestDisplay::Options& screen = {.width = 640, .height = 480},
                         Platform::Keychain* keychain = nullptr);
    ~DesktopHost();

    [[nodiscard]] Cavuno::HostModel& model() { return *model_; }
    [[nodiscard]] const Platform::Displays& displays() { return backEnds_->services({}).displays; }
    /// As the application does it.
    void quit();
    /// Quits, and starts afresh on what was stored.
    void restart();
    /// The same, quicker, on the back ends as they are.
    void restartModel();
    /// Restarts, and from now on advertises on the network. The daemon takes a second or two to come up.
    void useAvahi();

    [[nodiscard]] ViewerDevice makeDevice();
    [[nodiscard]] ViewerDevice makeApprovedDevice();
    [[nodiscard]] Viewer connect(ViewerDevice& device);
    /// Admitted, and watching the first display.
    [[nodiscard]] Viewer share(ViewerDevice& device, std::string name = "Tablet");

    /// Keeps the host running meanwhile. Throws when the condition does not come to hold.
    void waitFor(std::string_view what, const std::function<bool()>& condition, Base::Duration timeout = 30s);

    /// Decodes the viewer's video from its next keyframe on, until the middle of the picture has that colour.
    /// Gives the picture's size.
    Base::PixelSize waitForPicture(ScriptedViewer& viewer, std::uint32_t color);

    std::string xrandr(std::vector<std::string> arguments) const;
    [[nodiscard]] Base::PixelSize screenSize() const;
    [[nodiscard]] Base::Point pointer() const;
    [[nodiscard]] bool isAnyButtonDown() const;
    [[nodiscard]] bool isAnyKeyDown() const;
    /// Such as "us" or "us,de".
    [[nodiscard]] std::string layouts() const;
    /// Sets the screen saver to one second and waits for longer than that.
    [[nodiscard]] bool isKeptAwake();

    CapturedLog log;
    TestDisplay display;
    TestSoundServer sound;
    TestBus bus;
    NetworkNamespace hostNetwork;
    NetworkNamespace viewerNetwork;
    Platform::SystemNetworkInterfaces interfaces;
    Base::EventLoop loop;

private:
    Platform::XConnection x_{display.name()};
    Base::Hold visit_;
    TemporaryFolder home_;
    FakeKeychain memoryKeychain_;
    Platform::Keychain& keychain_;
    std::optional<TestAvahi> avahi_;
    std::unique_ptr<Platform::ServiceDiscovery> discovery_ = std::make_unique<FakeServiceDiscovery>(loop);
    Platform::CrashRecorder diagnostics_{home_.folders()};
    std::optional<Platform::FileUserDefaults> defaults_;
    std::optional<GlissarkNet::SecretKeyStore> secrets_;
    std::optional<Cavuno::LinuxHostBackEnds> backEnds_;
    std::optional<Cavuno::HostModel> model_;
};

} // namespace Testing
