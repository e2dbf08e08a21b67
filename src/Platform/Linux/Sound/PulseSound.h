#pragma once

#include "Platform/Linux/Sound/PulseDiversion.h"
#include "Platform/Linux/Sound/PulseStreams.h"
#include "Platform/SoundOutputs.h"

#include <list>

namespace Platform {

/// Capture, playback and output devices through one connection to PulseAudio or PipeWire. Without a server it does
/// nothing, quietly, and when one appears or restarts it puts back in place whatever is running.
/// The application owns one, made and destroyed on the main thread; it outlives its streams.
class PulseSound final : public SoundCapture, public SoundPlayback, public SoundOutputs {
public:
    /// Undoes what a killed run left in the server. An empty `address` means the user's own server.
    PulseSound(Base::Executor& main, UserDefaults& defaults, std::string address = {});

    [[nodiscard]] std::unique_ptr<SoundStream> start(Handler handler) override;
    [[nodiscard]] bool isAvailable() const override;

    [[nodiscard]] std::unique_ptr<SoundStream> play(Source& source) override;

    [[nodiscard]] std::optional<std::string> defaultOutput() override;
    [[nodiscard]] std::optional<bool> isMuted(const std::string& deviceUID) override;
    [[nodiscard]] bool setMuted(const std::string& deviceUID, bool muted) override;
    void setListeners(Listeners listeners) override;

private:
    /// The devices as the listeners know them.
    struct Outputs {
        unsigned generation = 0;
        std::vector<std::string> devices;
        std::optional<std::string> speakers;
    };

    /// Brings the server and the streams in line with what is wanted. Calls no listener.
    Outputs reconcile();
    void serverChanged();

    PulseConnection connection_;
    PulseDiversion diversion_;
    bool isConnected_ = false;
    Outputs announced_;
    Listeners listeners_;

    // Streams are connected and destroyed only under the connection's lock, which also guards the last two members.
    std::list<PulseRecording> recordings_;
    std::list<PulsePlayback> playbacks_;
    std::optional<std::string> speakers_;
};

} // namespace Platform
