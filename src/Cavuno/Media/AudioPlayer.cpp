/*
 * Feeds arriving frames into an `AudioPlayout`, from which the sound thread pulls buffers through
 * `nextBuffer`. `enqueue` also drives the output's life: it opens a missing stream and replaces
 * one whose output has changed. `streamMutex_` serialises opening and closing, while
 * `playoutMutex_` guards what is shared with the sound thread and is held only briefly.
 */
#include "Cavuno/Media/AudioPlayer.h"

#include "Base/Log.h"

#include <stdexcept>

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "audio"};

std::uint64_t wireMicros(Base::Date date) {
    return static_cast<std::uint64_t>(date.time_since_epoch() / 1us);
}

} // namespace

AudioPlayer::AudioPlayer(Platform::SoundPlayback& playback, Platform::SoundCodec& codec, const Base::Executor& clock)
    : playback_(playback), codec_(codec), clock_(clock) {}

AudioPlayer::~AudioPlayer() {
    // Closed while the other members still exist, as the stream was given this object as its
    // source.
    stream_.reset();
}

void AudioPlayer::enqueue(WimbraKit::Messages::AudioFrame frame) {
    if (frame.header.codec != WimbraKit::AudioCodec::opus) {
        return;
    }
    const std::uint64_t arrivalMicros = wireMicros(clock_.date());
    const std::lock_guard streamLock(streamMutex_);
    {
        const std::lock_guard lock(playoutMutex_);
        playout_.receive(std::move(frame), arrivalMicros);
    }
    if (stream_ && outputHasChanged_) {
        logger.notice("Restarting audio: route or format changed");
        // Frames already buffered stay in `playout_` and are played on the new output.
        tearDown();
    }
    if (!stream_) {
        start();
    }
}

void AudioPlayer::stop() {
    const std::lock_guard streamLock(streamMutex_);
    if (stream_) {
        tearDown();
        flush();
        logger.notice("Audio stopped");
    }
}

void AudioPlayer::flush() {
    const std::lock_guard lock(playoutMutex_);
    playout_.dropBufferedFrames();
}

AudioPlayer::Stats AudioPlayer::takeStats() {
    const std::lock_guard lock(playoutMutex_);
    return playout_.takeStats();
}

const Platform::PlanarSamples& AudioPlayer::nextBuffer(std::chrono::microseconds latency) {
    const std::lock_guard lock(playoutMutex_);
    // The latency is known only once the output has begun to play.
    if (!hasReportedLatency_ && latency > 0us) {
        hasReportedLatency_ = true;
        logger.notice("Audio playing, output latency {:.1f} ms", latency / 1.0ms);
    }
    // A buffer handed over now is heard only after the latency: at 5,000,000 µs with 30,000 µs of
    // latency, the turn is for 5,030,000.
    return playout_.nextTurn(wireMicros(clock_.date() + latency));
}

void AudioPlayer::outputRanDry() {
    const std::lock_guard lock(playoutMutex_);
    playout_.countUnderrun();
}

void AudioPlayer::outputChanged() {
    // Only a flag is set, because waiting for `streamMutex_` here could block on a thread that is
    // opening or closing the stream. The next `enqueue` acts on it.
    outputHasChanged_ = true;
}

void AudioPlayer::start() {
    try {
        const std::lock_guard lock(playoutMutex_);
        // The decoder must be in place before `play`, since the new stream may ask for a buffer at
        // once.
        playout_.begin(codec_.makeDecoder());
        hasReportedLatency_ = false;
    } catch (const std::runtime_error&) {
        reportFailedStart("This device can't decode Opus");
        return;
    }
    try {
        // Cleared before opening, so that a change reported during `play` is not lost.
        outputHasChanged_ = false;
        stream_ = playback_.play(*this);
        lastFailure_.clear();
    } catch (const std::runtime_error& error) {
        tearDown();
        reportFailedStart(fmt::format("Audio engine: {}", error.what()));
    }
}

void AudioPlayer::tearDown() {
    // The stream goes first: a turn after `end` would find no decoder.
    stream_.reset();
    const std::lock_guard lock(playoutMutex_);
    playout_.end();
}

void AudioPlayer::reportFailedStart(const std::string& message) {
    // Every frame tries again, and a computer without sound should not say so fifty times a second.
    if (message != lastFailure_) {
        lastFailure_ = message;
        logger.error("{}", message);
    }
}

} // namespace Cavuno
