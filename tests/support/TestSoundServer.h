#pragma once

#include "Platform/Sound.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <memory>

namespace Testing {

/// `length` samples of a stereo sine of amplitude 0.5, beginning at sample `first` of the endless tone.
[[nodiscard]] Platform::PlanarSamples tone(double hertz, std::size_t length, std::size_t first = 0);

/// The amplitude with which `hertz` is present in one channel of 48 kHz sound.
[[nodiscard]] double toneLevel(std::span<const float> samples, double hertz);

/// A PulseAudio of the test's own, whose one device, "speakers", needs no sound card.
class TestSoundServer {
public:
    static constexpr const char* speakers = "speakers";

    /// Starts it. Throws when it does not come up.
    TestSoundServer();

    /// For a back end's constructor. It stays the same across restarts.
    [[nodiscard]] std::string address() const;

    /// Makes a child process use this server.
    [[nodiscard]] Environment environment() const;

    /// Ends the server as a crash would; `start` brings up a new one that remembers nothing.
    void kill();
    void start(const std::vector<std::string>& options = {});
    void signal(int number) { process_->signal(number); }

    /// Runs pactl, and gives its output without the last line end.
    std::string control(std::vector<std::string> arguments) const;

    /// Plugs in another device, and gives the number with which "unload-module" unplugs it.
    std::string addSink(const std::string& name) const;

    [[nodiscard]] std::string defaultSink() const { return control({"get-default-sink"}); }
    [[nodiscard]] bool isMuted(const std::string& sink = speakers) const;

    /// Another application that plays a `tone` on the default sink, for two minutes or until it is destroyed.
    [[nodiscard]] std::unique_ptr<Process> playTone(double hertz) const;

    /// The next `length` of sound that comes out of `sink`, mixed to one channel.
    [[nodiscard]] std::vector<float> listen(const std::string& sink = speakers, Base::Duration length = 100ms) const;

    /// Listens for a moment, and answers whether the tone comes out of `sink`.
    [[nodiscard]] bool isPlaying(double hertz, const std::string& sink = speakers) const;

private:
    TemporaryFolder folder_;
    std::unique_ptr<Process> process_;
};

} // namespace Testing
