#pragma once

#include "Platform/Sound.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"
#include "support/TestBus.h"

#include <memory>

namespace Testing {

/// `length` samples of a stereo sine of amplitude 0.5, beginning at sample `first` of the endless tone.
[[nodiscard]] Platform::PlanarSamples tone(double hertz, std::size_t length, std::size_t first = 0);

/// The amplitude with which `hertz` is present in one channel of 48 kHz sound.
[[nodiscard]] double toneLevel(std::span<const float> samples, double hertz);

/// How loud `hertz` sounds through most of `samples`: the median of its level in each 20 ms. Where the sound skips or
/// drops out for a moment, what follows is out of step with what came before, and over the whole the two parts cancel
/// out in part, so that a click would pass for a quieter tone.
[[nodiscard]] double heardLevel(std::span<const float> samples, double hertz);

/// A sound server of the test's own, whose one device, "speakers", needs no sound card. Either kind speaks the
/// PulseAudio protocol, so the same clients and tools serve both.
class TestSoundServer {
public:
    enum class Kind {
        pulseAudio,
        /// With WirePlumber as its session manager and pipewire-pulse in front, as desktops run it.
        pipeWire,
    };

    static constexpr const char* speakers = "speakers";

    /// The kind that the desktops of this computer would run: PipeWire where it is installed.
    [[nodiscard]] static Kind installedKind();

    /// Starts it. Throws, with the reason, when it does not come up; a server that is not installed does not.
    explicit TestSoundServer(Kind kind = installedKind());

    [[nodiscard]] Kind kind() const { return kind_; }

    /// For a back end's constructor. It stays the same across restarts.
    [[nodiscard]] std::string address() const;

    /// Makes a child process use this server.
    [[nodiscard]] Environment environment() const;

    /// Where the server keeps what it remembers of devices and streams across restarts.
    [[nodiscard]] Base::Path memory() const { return folder_ / "state"; }

    /// All that the server has written to its memory, file by file.
    [[nodiscard]] std::string memoryText() const;

    /// Ends the server as a crash would; `start` brings up a new one that remembers nothing it had not saved.
    void kill();
    /// The options go to the PulseAudio daemon, which alone takes any.
    void start(const std::vector<std::string>& options = {});
    /// To the process that answers the protocol.
    void signal(int number);

    /// Runs pactl, and gives its output without the last line end.
    std::string control(std::vector<std::string> arguments) const;

    /// Plugs in another device, and gives the number with which "unload-module" unplugs it.
    std::string addSink(const std::string& name) const;

    [[nodiscard]] std::string defaultSink() const { return control({"get-default-sink"}); }
    [[nodiscard]] bool isMuted(const std::string& sink = speakers) const;

    /// Another application, named `name`, that plays a `tone` for two minutes or until it is destroyed: on `sink`, as
    /// a stream that the user once moved there, or else on the default sink.
    [[nodiscard]] std::unique_ptr<Process> playTone(double hertz, const std::string& sink = {},
                                                    const std::string& name = "tone") const;

    /// The sink on which the stream of the application `name` plays, or nothing while it has none.
    [[nodiscard]] std::optional<std::string> sinkOf(const std::string& name) const;

    /// Moves the stream of the application `name` to `sink`, as the user does in a volume control.
    void move(const std::string& name, const std::string& sink) const;

    /// The next `length` of sound that comes out of `sink`, mixed to one channel.
    [[nodiscard]] std::vector<float> listen(const std::string& sink = speakers, Base::Duration length = 100ms) const;

    /// Listens for a moment, and answers whether the tone comes out of `sink`.
    [[nodiscard]] bool isPlaying(double hertz, const std::string& sink = speakers) const;

private:
    void startPulseAudio(const std::vector<std::string>& options);
    void startPipeWire();

    Kind kind_;
    TemporaryFolder folder_;
    std::optional<TestBus> bus_;
    // The one that answers the protocol comes last.
    std::vector<std::unique_ptr<Process>> processes_;
};

/// "PulseAudio" or "PipeWire", for the names of tests that run on each.
[[nodiscard]] std::string nameOf(TestSoundServer::Kind kind);

} // namespace Testing
