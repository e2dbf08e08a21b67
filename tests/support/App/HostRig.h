#pragma once

#include "Cavuno/Host/HostModel.h"
#include "GlissarkNet/GlissarkNode.h"
#include "GlissarkNet/SecretKeyStore.h"
#include "Platform/DiagnosticSource.h"
#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Images/QtImageCodec.h"
#include "support/App/ScriptedViewer.h"
#include "support/FakeClipboard.h"
#include "support/FakeDisplays.h"
#include "support/FakeInputSink.h"
#include "support/FakeInputSources.h"
#include "support/FakeKeychain.h"
#include "support/FakePermissions.h"
#include "support/FakeScreenCapture.h"
#include "support/FakeServiceDiscovery.h"
#include "support/FakeSoundCodec.h"
#include "support/FakeSoundOutputs.h"
#include "support/FakeUserDefaults.h"
#include "support/FakeUserNotifications.h"
#include "support/FakeVideoCodecs.h"
#include "support/FakeWallpaperSource.h"
#include "support/Net/FakeNode.h"
#include "support/TemporaryFolder.h"

namespace Testing {

/// A real `HostModel` on fakes, all on one executor, with viewers that the test plays. Every call lets the executor
/// settle, and none moves its clock.
///
///     ManualExecutor executor;
///     HostRig rig(executor);              // Arrange the fakes here, before the model is first asked for.
///     rig.share("Office iPad");           // Now `rig.model().statusLine()` reads "Sharing with Office iPad".
///
/// A state that has no call of its own can be had from the fakes, or by assigning to the model's fields.
class HostRig {
public:
    /// How a viewer reaches the host.
    enum class Route { local, internet, relay };

    explicit HostRig(Driver driver);
    HostRig(const HostRig&) = delete;
    HostRig& operator=(const HostRig&) = delete;
    ~HostRig();

    /// Started on first use.
    [[nodiscard]] Cavuno::HostModel& model();
    /// Quits the host, if it runs, and starts it again on the same settings, keychain and identity.
    Cavuno::HostModel& start() { return start(keychain); }
    /// `other` outlives this run of the host.
    Cavuno::HostModel& start(Platform::Keychain& other);

    /// Puts a device on the stored list as if it had paired, and gives its node ID.
    std::string approve(std::string name = "Tablet", std::optional<Base::Date> lastConnected = {});

    // The viewers belong to the rig.
    /// A connection on which nothing has been said. Without a node ID it is a new stranger's.
    ScriptedViewer& connect(std::string nodeID = {}, Route route = Route::local);
    /// A newly approved device that has been admitted, and is in control.
    ScriptedViewer& admit(std::string name = "Tablet", Route route = Route::local);
    /// The same, watching the first display.
    ScriptedViewer& share(std::string name = "Tablet", Route route = Route::local);
    /// A stranger that has redeemed the live invite, or a new one if there is none.
    ScriptedViewer& pairByLink(std::string name = "Tablet");
    /// A stranger whose request is now the model's `pairPrompt`.
    ScriptedViewer& requestPairing(std::string name = "Tablet");

    /// The host's end of a viewer's connection, to stall or to break.
    [[nodiscard]] MemoryChannel& hostEnd(const ScriptedViewer& viewer);

    /// Grants or refuses both permissions, and lets a running model notice.
    void setPermissions(bool screenRecording, bool inputControl);

    [[nodiscard]] std::string fileLogText();

    TemporaryFolder folder;
    Platform::SystemInfo system{"Studio", "Workstation 7", {6, 1, 12}};
    FakeUserDefaults defaults;
    /// From the next start on, the host keeps its settings in place of `defaults` in a real file in `folder`, which
    /// each start reads again.
    bool usesSettingsFile = false;
    FakeKeychain keychain;
    /// Where the host calls the keychain off the main thread, from the next start on; the main executor while unset.
    Base::Executor* keyringThread = nullptr;
    FakeServiceDiscovery discovery;
    FakeDisplays displays;
    FakeDisplayAwake displayAwake;
    FakeScreenCapture screen;
    FakeVideoCompression compression;
    FakeSoundCapture soundCapture;
    FakeSoundCodec soundCodec;
    FakeSoundOutputs soundOutputs;
    FakeInputSink input;
    FakeInputSources inputSources;
    FakeClipboard clipboard;
    FakePermissions permissions;
    FakeUserNotifications notifications;
    FakeWallpaperSource wallpapers;
    Platform::QtImageCodec images;

    /// These three count at the next start. The payloads become diagnostic reports.
    GlissarkNet::GlissarkNetwork network = GlissarkNet::GlissarkNetwork::homeOnly();
    std::optional<std::string> bindFailure;
    std::vector<Platform::DiagnosticPayload> diagnosticPayloads;
    /// That of the running host.
    std::shared_ptr<FakeNode> node;
    /// When set, from the next start on, the host binds a real node on these interfaces, in the network namespace of
    /// the thread that runs the executor, and `realNode` is the running host's in place of `node`.
    const Platform::NetworkInterfaces* realNodeInterfaces = nullptr;
    std::shared_ptr<GlissarkNet::GlissarkNode> realNode;

    // What the model has asked of its shell.
    std::vector<WimbraKit::HostPermission> openedSettings;
    std::optional<std::string> relaunchFailure;
    bool wasAskedToQuit = false;

private:
    struct Connection {
        std::shared_ptr<MemoryChannel> hostEnd;
        std::unique_ptr<ScriptedViewer> viewer;
    };

    [[nodiscard]] Cavuno::HostServices services();
    [[nodiscard]] Cavuno::HostShell shell();
    [[nodiscard]] std::shared_ptr<GlissarkNet::Node> bindNode(const Base::Bytes& secretKey);

    Driver driver_;
    std::unique_ptr<Platform::DiagnosticSource> diagnostics_;
    std::optional<GlissarkNet::SecretKeyStore> secrets_;
    std::vector<Connection> connections_;
    std::optional<Platform::FileUserDefaults> settingsFile_;
    std::optional<Cavuno::HostModel> model_;
};

} // namespace Testing
