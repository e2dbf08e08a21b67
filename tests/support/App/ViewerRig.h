#pragma once

#include "Cavuno/Input/InputPreferences.h"
#include "Cavuno/Viewer/ClientModel.h"
#include "Platform/Linux/Images/QtImageCodec.h"
#include "support/App/ScriptedHost.h"
#include "support/FakeDisplays.h"
#include "support/FakeKeychain.h"
#include "support/FakeServiceDiscovery.h"
#include "support/FakeSoundCodec.h"
#include "support/FakeSoundPlayback.h"
#include "support/FakeUserDefaults.h"
#include "support/FakeVideoCodecs.h"
#include "support/TemporaryFolder.h"

namespace Testing {

/// The real viewer model on fakes and a manual clock. A `ScriptedHost` leads its session into any state:
///
///     ViewerRig rig(executor);
///     ScriptedHost host = rig.makeHost("Studio");
///     rig.storePaired({host.record()});
///     rig.model().connect(host.record());   // connecting; `executor.advance(10s)` would time it out
///     host.stream();                        // streaming
///     host.drop();                          // reconnecting; `host.close()` would fail it
///
///     rig.advertise({host.service()});
///     rig.model().pairDiscovered(rig.model().hosts().front());
///     host.answer();
///     host.compareCodes();                  // the code is shown
class ViewerRig {
public:
    /// The keychain is called on `keyring`, or on `executor` itself.
    explicit ViewerRig(ManualExecutor& executor, Base::Executor* keyring = nullptr)
        : executor(executor), keyring(keyring) {}

    /// Made on first use, from what the fakes hold by then, and with its paired computers read.
    [[nodiscard]] Cavuno::ClientModel& model();
    /// Drops the model, as quitting does, and lets the keychain's calls that it asked for be made.
    void quit() {
        model_.reset();
        executor.runUntilIdle();
    }

    /// For code that makes the model itself.
    [[nodiscard]] Cavuno::ClientEnvironment environment();
    [[nodiscard]] Cavuno::ClientModel::BindNode bindNode();

    [[nodiscard]] ScriptedHost makeHost(std::string name = "Studio") { return {executor, *node, std::move(name)}; }

    /// What the next model finds stored. A wallpaper is shown if the record lists its display.
    void storePaired(const std::vector<WimbraKit::PairedHost>& hosts);
    void storeWallpaper(const Base::UUID& host, std::uint32_t displayID, const Platform::Bitmap& picture);
    [[nodiscard]] std::vector<WimbraKit::PairedHost> storedPaired();

    /// Puts these services, and no others, on the network, and has the model look.
    void advertise(std::vector<Platform::DiscoveredService> services);

    /// Frames are decoded on a thread: waits until the session shows one of this shade.
    [[nodiscard]] bool awaitPicture(std::uint8_t shade = 1);

    ManualExecutor& executor;
    TemporaryFolder home;
    FakeUserDefaults defaults;
    FakeKeychain keychain;
    GlissarkNet::SecretKeyStore secrets{keychain};
    FakeServiceDiscovery discovery{executor};
    FakeDisplays displays;
    FakeVideoDecoding videoDecoding;
    FakeSoundPlayback soundPlayback;
    FakeSoundCodec soundCodec;
    Platform::QtImageCodec imageCodec;
    Cavuno::InputPreferences preferences{defaults};

    Base::Executor* keyring;
    std::shared_ptr<FakeNode> node = std::make_shared<FakeNode>();
    /// While it is set, binding the node fails with it.
    std::exception_ptr bindFailure;
    int bindCount = 0;

private:
    [[nodiscard]] GlissarkNet::SecretKeyStore::Item pairedHostsItem();

    std::unique_ptr<Cavuno::ClientModel> model_;
};

} // namespace Testing
