// How long sound takes from the host's applications to the viewer's speakers, between two real sound servers and with
// no network between them. It runs in real time: the figures are in the counters, not in the time column.

#include "Base/EventLoop.h"
#include "Cavuno/Media/AudioEncoder.h"
#include "Cavuno/Media/AudioPlayer.h"
#include "Platform/Linux/Sound/OpusCodec.h"
#include "Platform/Linux/Sound/PulseSound.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "support/FakeUserDefaults.h"
#include "support/TestSoundServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using Platform::PlanarSamples;

constexpr std::size_t beepCount = 40;

/// An application that beeps twice a second.
class Beeper final : public Platform::SoundPlayback::Source {
    // Counts the call before testing it, so buffers 1 to 24 are silent and the 25th is the first
    // beep. The 960 samples last 20 ms at 48,000 a second, which makes 25 buffers half a second.
    // Callers get references to members, so the beeper must outlive its playback.
    const PlanarSamples& nextBuffer(std::chrono::microseconds) override { return ++turn_ % 25 == 0 ? beep_ : rest_; }
    void outputRanDry() override {}
    void outputChanged() override {}

    const PlanarSamples beep_ = Testing::tone(1000, 960);
    const PlanarSamples rest_{2, std::vector<float>(960)};
    int turn_ = 0;
};

/// Notes when each beep comes out of a sink.
class Ear {
public:
    Ear(Base::Executor& main, const Testing::TestSoundServer& server) : connection_(main, server.address(), [] {}) {
        const std::string monitor = server.defaultSink() + ".monitor";
        // The lock is held while the recording is set up on the connection's context, and again in
        // finish() while it is torn down.
        const std::lock_guard guard(connection_);
        recording_.emplace([this](const PlanarSamples& chunk) { hear(chunk.front()); });
        recording_->keepRecording(connection_.context(), monitor);
    }

    // The recording is ended before the list is copied, so the copy already holds the last beep
    // that was heard.
    std::vector<Base::Instant> finish() {
        const std::lock_guard guard(connection_);
        recording_.reset();
        return beeps_;
    }

private:
    void hear(const std::vector<float>& samples) {
        // Only the first channel is searched; the threshold of 0.1 passes over silence and faint
        // noise.
        const auto onset = std::ranges::find_if(samples, [](float sample) { return std::abs(sample) > 0.1; });
        const Base::Instant now = Base::ContinuousClock::now();
        // A beep that is split over two chunks must count once. The 300 ms are longer than the 20
        // ms beep and shorter than the 500 ms between beeps. The onset's place in the chunk is
        // added to the time: 480 samples in, at 48,000 a second, is 10 ms later.
        if (onset != samples.end() && (beeps_.empty() || now - beeps_.back() > 300ms)) {
            // A monitor hands sound over as its sink begins to play it.
            beeps_.push_back(now + (onset - samples.begin()) * 1'000'000'000ns / Platform::soundSampleRate);
        }
    }

    // Members are destroyed in reverse order, so the recording goes before the list that its
    // callback fills and the connection that it uses.
    Platform::PulseConnection connection_;
    std::vector<Base::Instant> beeps_;
    std::optional<Platform::PulseRecording> recording_;
};

/// For each beep heard, the milliseconds since the last one played before it; ascending.
std::vector<double> delays(const std::vector<Base::Instant>& played, const std::vector<Base::Instant>& heard) {
    std::vector<double> milliseconds;
    for (const Base::Instant instant : heard) {
        // The binary search needs `played` in ascending order. With beeps played at 0 and 500 ms
        // and heard at 60 and 570 ms, the delays are 60 and 70 ms. Anything heard before the first
        // played beep is left out. The pairing holds for delays shorter than the gap between
        // beeps.
        if (const auto later = std::ranges::upper_bound(played, instant); later != played.begin()) {
            milliseconds.push_back((instant - *std::prev(later)) / 1.0ms);
        }
    }
    std::ranges::sort(milliseconds);
    return milliseconds;
}

void soundLatency(benchmark::State& state, Testing::TestSoundServer::Kind kind) {
    Base::EventLoop main;
    const Testing::TestSoundServer hostServer(kind);
    const Testing::TestSoundServer viewerServer(kind);
    Testing::FakeUserDefaults hostDefaults;
    Testing::FakeUserDefaults otherDefaults;
    Platform::OpusCodec codec;

    Platform::PulseSound viewer(main, otherDefaults, viewerServer.address());
    Cavuno::AudioPlayer player(viewer, codec, main);
    Platform::PulseSound host(main, hostDefaults, hostServer.address());
    Cavuno::AudioEncoder encoder(codec);
    // Each captured chunk is encoded and handed straight to the player, which stands in for the
    // network. The wall clock goes along as the timestamp.
    const auto capture = host.start([&](const PlanarSamples& chunk) {
        for (WimbraKit::Messages::Any& message : encoder.encode(chunk, WimbraKit::wallClockMicros())) {
            player.enqueue(std::get<WimbraKit::Messages::AudioFrame>(std::move(message)));
        }
    });

    // Both ears listen before the application starts to play, so that neither misses the first
    // beep.
    Ear hostEar(main, hostServer);
    Ear viewerEar(main, viewerServer);
    Platform::PulseSound application(main, otherDefaults, hostServer.address());
    Beeper beeper;
    const auto beeping = application.play(beeper);
    // The condition is never true, so the time limit ends the run: 40 beeps of 500 ms make 20
    // seconds.
    for ([[maybe_unused]] const auto iteration : state) {
        (void)main.runUntil([] { return false; }, beepCount * 500ms);
    }

    const auto measured = delays(hostEar.finish(), viewerEar.finish());
    const auto stats = player.takeStats();
    // Leaves before the median is taken from an empty list or the sum is divided by zero.
    if (measured.empty() || stats.played == 0) {
        state.SkipWithError("no beep reached the viewer");
        return;
    }
    state.counters["beeps"] = static_cast<double>(measured.size());
    state.counters["median_ms"] = measured[measured.size() / 2];
    state.counters["worst_ms"] = measured.back();
    // This is a mean over the whole run, unlike the median above, and is turned from microseconds
    // into milliseconds.
    state.counters["reported_ms"] = static_cast<double>(stats.playoutMinusPtsMicros / stats.played) / 1000;
    state.counters["target_ms"] = static_cast<double>(stats.targetMicros) / 1000;
    state.counters["underruns"] = static_cast<double>(stats.underruns);
    state.counters["stalls"] = static_cast<double>(stats.buffer.stalls);
}

BENCHMARK_CAPTURE(soundLatency, PulseAudio, Testing::TestSoundServer::Kind::pulseAudio)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(soundLatency, PipeWire, Testing::TestSoundServer::Kind::pipeWire)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
