/*
 * Adds up the frames, bytes and delays of one second of a session and turns them into a
 * LatencyStats, which it also logs. Pongs feed a clock estimate that maps the host's time stamps
 * to local time, and both the video and the audio delay rest on it, so they stay empty until the
 * estimate exists. Frames and losses gather in second_, which endSecond empties, so the caller has
 * to call it once a second for the rates to be true. Audio counts come in from outside, and
 * reportedAudio_ holds the previous buffer totals to subtract from them.
 */
#include "Cavuno/Viewer/LatencyMeter.h"

#include "Base/Numbers.h"
#include "Cavuno/Viewer/ClientLog.h"

namespace Cavuno {
namespace {

double millis(auto micros) {
    return static_cast<double>(micros) / 1000;
}

/// A counter that went down was reset.
std::int64_t growth(std::int64_t from, std::int64_t to) {
    // A reset from 40 to 3 gives 0, not -37.
    return std::max<std::int64_t>(0, to - from);
}

void logVideo(const LatencyStats& stats) {
    clientSessionLog.notice("rtt {:.2f} ms, capture->display {:.1f} ms, {} fps, {:.1f} Mbps, {}, lost {}",
                            stats.rttMillis.value_or(-1), stats.captureToDisplayMillis.value_or(-1),
                            stats.framesPerSecond, stats.megabitsPerSecond, stats.route ? name(*stats.route) : "-",
                            stats.lostFrames);
}

void logAudio(const LatencyStats& stats, const AudioPlayout::Stats& audio) {
    const auto& buffer = audio.buffer;
    clientSessionLog.notice("audio received {}, played {}, underruns {}, depth {}-{} ms, playout {:.1f} ms, "
                            "A/V drift {:.1f} ms, target {} ms, p95 jitter {} ms, rate {:.2f}%, late {}, recovered {}, "
                            "concealed {}, stalls {}, trimmed {}, rebuffers {}",
                            audio.received, audio.played, audio.underruns, audio.minDepthMicros.value_or(0) / 1000,
                            audio.maxDepthMicros / 1000, stats.audioMillis.value_or(-1),
                            stats.audioVideoDriftMillis.value_or(0), audio.targetMicros / 1000,
                            audio.p95JitterMicros / 1000, (audio.ratio - 1) * 100, buffer.late, buffer.recovered,
                            buffer.concealed, buffer.stalls, buffer.trimmed, buffer.rebuffers);
}

} // namespace

void LatencyMeter::addPong(const WimbraKit::Messages::Pong& pong, std::uint64_t nowMicros) {
    clock_.add(pong.sentMicros, pong.replyMicros, nowMicros);
}

void LatencyMeter::addFrame(std::size_t bytes, std::uint64_t ptsMicros, std::uint64_t nowMicros) {
    ++second_.frames;
    second_.bytes += bytes;
    // A frame that comes before the clock estimate still counts for the frame and bit rates. The
    // mean delay is therefore divided by latencySamples and not by frames.
    if (const auto captured = clock_.localMicros(ptsMicros)) {
        // Where the estimate puts the capture later than now, the delay is 0 instead of a huge
        // unsigned number.
        const std::uint64_t delay = Base::saturatingSubtract(nowMicros, *captured);
        second_.latencyTotalMicros = Base::saturatingAdd(second_.latencyTotalMicros, delay);
        ++second_.latencySamples;
    }
}

void LatencyMeter::addLostFrames(std::int64_t count) {
    second_.lostFrames = Base::saturatingAdd(second_.lostFrames, count);
    lostFrames_ = Base::saturatingAdd(lostFrames_, count);
}

LatencyStats LatencyMeter::endSecond(const AudioPlayout::Stats& audio, std::optional<SessionRoute> route,
                                     bool isChroma444) {
    const Second second = std::exchange(second_, {});
    LatencyStats stats{
        .framesPerSecond = second.frames,
        .megabitsPerSecond = static_cast<double>(second.bytes) * 8 / 1'000'000,
        .lostFrames = lostFrames_,
        .recentlyLostFrames = second.lostFrames,
        .route = route,
        .isChroma444 = isChroma444,
    };
    if (const auto roundTrip = clock_.lastRTTMicros()) {
        stats.rttMillis = millis(*roundTrip);
    }
    if (second.latencySamples > 0) {
        stats.captureToDisplayMillis = millis(second.latencyTotalMicros) / static_cast<double>(second.latencySamples);
    }
    addAudioFigures(stats, audio);

    if (second.frames > 0) {
        logVideo(stats);
    }
    if (audio.played > 0) {
        logAudio(stats, audio);
    }
    return stats;
}

void LatencyMeter::addAudioFigures(LatencyStats& stats, const AudioPlayout::Stats& audio) {
    // Also keeps the division by played below from dividing by zero.
    if (audio.played > 0) {
        stats.audioBufferMillis = millis(audio.targetMicros);
        if (const auto offset = clock_.offsetMicros()) {
            // The mean of playout minus time stamp mixes the local clock with the host's, and the
            // offset between the two takes that out again.
            stats.audioMillis = millis(Base::saturatingAdd(audio.playoutMinusPtsMicros / audio.played, *offset));
        }
    }
    if (stats.audioMillis && stats.captureToDisplayMillis) {
        // Sound at 80 ms and picture at 50 ms give 30; a negative figure means that the sound is
        // ahead.
        stats.audioVideoDriftMillis = *stats.audioMillis - *stats.captureToDisplayMillis;
    }

    const auto before = std::exchange(reportedAudio_, audio.buffer);
    const std::int64_t concealed = growth(before.concealed, audio.buffer.concealed);
    const std::int64_t recovered = growth(before.recovered, audio.buffer.recovered);
    // The buffer's counters are running totals, whereas played is used as it comes. With 98
    // played, 2 concealed and 3 recovered, 100 were due and the loss is 5 percent: recovered audio
    // counts as lost on the way.
    if (const std::int64_t due = audio.played + concealed; due > 0) {
        stats.audioLossPercent = static_cast<double>(recovered + concealed) * 100 / static_cast<double>(due);
    }
    stats.audioConcealedPerSecond = concealed + growth(before.stalls, audio.buffer.stalls);
}

} // namespace Cavuno
