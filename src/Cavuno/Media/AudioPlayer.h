#pragma once

#include "Base/Executor.h"
#include "Cavuno/Media/AudioPlayout.h"
#include "Platform/SoundPlayback.h"

#include <atomic>
#include <mutex>

namespace Cavuno {

/// Plays the host's sound on the viewer. The output opens with the first frame and then pulls one turn after another
/// on the sound thread; it is opened again when it changes or comes back. A client session owns one.
/// Every member may be called from any thread, and none waits for the sound server.
class AudioPlayer : private Platform::SoundPlayback::Source {
public:
    using Stats = AudioPlayout::Stats;

    /// `clock` is used only to read the wall clock.
    AudioPlayer(Platform::SoundPlayback& playback, Platform::SoundCodec& codec, const Base::Executor& clock);
    virtual ~AudioPlayer();

    /// Takes a frame that has just arrived. Only Opus is played.
    void enqueue(WimbraKit::Messages::AudioFrame frame);

    /// Closes the output and forgets what is buffered. The next frame starts afresh.
    void stop();

    /// Forgets what is buffered; the sound fades out, and in again once the buffer has refilled.
    void flush();

    /// The figures since the last call.
    [[nodiscard]] Stats takeStats();

private:
    const Platform::PlanarSamples& nextBuffer(std::chrono::microseconds latency) override;
    void outputRanDry() override;
    void outputChanged() override;

    void start();
    void tearDown();
    void reportFailedStart(const std::string& message);

    Platform::SoundPlayback& playback_;
    Platform::SoundCodec& codec_;
    const Base::Executor& clock_;

    // Taken by the sound thread, so never held while a stream is opened or closed.
    std::mutex playoutMutex_;
    AudioPlayout playout_;
    bool hasReportedLatency_ = false;

    std::atomic<bool> outputHasChanged_ = false;

    std::mutex streamMutex_; // taken before `playoutMutex_`
    std::string lastFailure_;
    std::unique_ptr<Platform::SoundStream> stream_;
};

} // namespace Cavuno
