#pragma once

#include "Cavuno/Input/InputPreferences.h"
#include "Cavuno/Viewer/ClientModel.h"
#include "DesktopHost.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "support/FakeDisplays.h"
#include "support/TestKeyring.h"

namespace Testing {

/// The viewer's model on the computer at the other end of a `DesktopHost`'s cable, with an Avahi daemon, a keyring and
/// a sound server of its own. Only its screen is pretended, as it opens no window.
class DesktopViewer {
public:
    explicit DesktopViewer(DesktopHost& host);

    [[nodiscard]] Cavuno::ClientModel& model() { return run_->model; }
    [[nodiscard]] Cavuno::ClientSession& session() { return *model().session(); }
    [[nodiscard]] const std::vector<WimbraKit::PairedHost>& paired() { return *model().pairedHosts().hosts; }

    /// Quits, and starts afresh on what was stored, once that is read.
    void restart();

    template <typename State>
    State waitUntil(Base::Duration timeout = 30s) {
        host_.waitFor(
            "the session's state", [this] { return model().session() && session().state().as<State>(); }, timeout);
        return *session().state().as<State>();
    }

    /// The newest decoded picture has this colour in its middle.
    [[nodiscard]] bool shows(std::uint32_t color);

    TestSoundServer sound;

private:
    /// The viewer's interfaces, whichever network the asking thread is in.
    struct Interfaces final : Platform::NetworkInterfaces {
        explicit Interfaces(const NetworkNamespace& network) : network(network) {}
        [[nodiscard]] std::vector<Platform::InterfaceAddress> addresses() const override;

        const NetworkNamespace& network;
    };

    /// What lasts for one run of the application.
    struct Run {
        explicit Run(DesktopViewer& viewer);

        Platform::FileUserDefaults defaults;
        Platform::SecretServiceKeychain keychain;
        GlissarkNet::SecretKeyStore secrets{keychain};
        /// As the application's, it makes the calls asked of it before it stops.
        Base::EventThread keyring{"test.keyring"};
        Platform::AvahiServiceDiscovery discovery;
        FakeDisplays displays;
        Platform::LibavDecoding decoding;
        Platform::PulseSound playback;
        Platform::OpusCodec soundCodec;
        Platform::QtImageCodec images;
        Cavuno::InputPreferences preferences{defaults};
        std::shared_ptr<GlissarkNet::Node> node;
        Cavuno::ClientModel model;
    };

    DesktopHost& host_;
    TemporaryFolder home_;
    TestBus bus_;
    TestKeyring keyring_{bus_};
    TestAvahi avahi_;
    Interfaces interfaces_;
    std::optional<Run> run_;
};

} // namespace Testing
