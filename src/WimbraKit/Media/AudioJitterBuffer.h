#pragma once

#include "Base/Bytes.h"
#include "WimbraKit/Media/AudioFormat.h"
#include "WimbraKit/Protocol/Records.h"

#include <deque>
#include <map>
#include <variant>

namespace WimbraKit {

/// Stands between the network, where audio frames come late, twice, out of order or never, and the player, which needs
/// one decision every turn. It holds back enough sound to ride out the jitter it measures: the target depth grows at
/// once when the network gets worse and shrinks a frame at a time after a long calm. A plain value, owned by the
/// player.
class AudioJitterBuffer {
public:
    /// The defaults are the player's.
    struct Settings {
        std::uint64_t frameMicros = AudioFormat::frameMicros;
        /// At least one frame.
        std::uint64_t minTargetMicros = 40'000;
        std::uint64_t maxTargetMicros = 150'000;
        /// Added to the measured jitter.
        std::uint64_t marginMicros = 20'000;
        /// The number of frames over which jitter is measured.
        std::size_t jitterWindow = 250;
        /// The turns in a row that must need less before the target drops a frame.
        int shrinkTurns = 500;
        /// The most sound ever held; never less than `maxTargetMicros`.
        std::uint64_t maxDepthMicros = 200'000;
        /// A frame further than this from the playout point belongs to another numbering.
        std::int32_t restartFrames = 50;
        /// The empty turns that are concealed before buffering starts again.
        int stallTurns = 2;
    };

    struct Packet {
        Base::Bytes data;
        std::uint64_t ptsMicros = 0;

        bool operator==(const Packet&) const = default;
    };
    /// A packet is missing: the decoder should make one up.
    struct Conceal {
        bool operator==(const Conceal&) const = default;
    };
    struct Silence {
        bool operator==(const Silence&) const = default;
    };
    using Output = std::variant<Packet, Conceal, Silence>;

    /// Counts that only grow.
    struct Stats {
        std::int64_t late = 0;
        std::int64_t duplicates = 0;
        std::int64_t recovered = 0;
        std::int64_t concealed = 0;
        std::int64_t stalls = 0;
        std::int64_t trimmed = 0;
        std::int64_t rebuffers = 0;
        std::int64_t restarts = 0;

        bool operator==(const Stats&) const = default;
    };

    explicit AudioJitterBuffer(const Settings& settings);

    /// `ptsMicros` is in the host's clock and `arrivalMicros` in ours; the two need not agree.
    void insert(std::uint32_t sequence, std::uint64_t ptsMicros, Base::Bytes data, std::uint64_t arrivalMicros,
                std::optional<RedundantAudio> previous);

    /// What to play in this turn.
    [[nodiscard]] Output next();

    /// Forgets the packets and where playback stood, but keeps the target it has learnt, and the counts.
    void reset();

    [[nodiscard]] const Settings& settings() const { return settings_; }
    [[nodiscard]] const Stats& stats() const { return stats_; }
    [[nodiscard]] std::uint64_t targetMicros() const { return targetMicros_; }
    [[nodiscard]] std::uint64_t p95JitterMicros() const { return p95JitterMicros_; }
    [[nodiscard]] std::uint64_t depthMicros() const { return queue_.size() * settings_.frameMicros; }

    /// The target that the measured jitter alone would call for.
    [[nodiscard]] std::uint64_t measuredTargetMicros() const { return targetFor(withMargin(p95JitterMicros_)); }

private:
    [[nodiscard]] std::uint64_t withMargin(std::uint64_t micros) const;
    [[nodiscard]] std::uint64_t targetFor(std::uint64_t micros) const;
    void raiseTarget(std::uint64_t micros);
    void shrinkTargetWhenCalm();

    /// Answers how much longer this frame took than the quickest recent one.
    std::uint64_t recordTransit(std::uint64_t ptsMicros, std::uint64_t arrivalMicros);

    [[nodiscard]] bool turnHasPassed(std::uint32_t sequence) const;
    [[nodiscard]] std::uint32_t oldestSequence() const;
    void trim(std::uint64_t limitMicros);
    void startPlaying();
    Output takeTurn();
    Output stall();

    Settings settings_;
    Stats stats_;
    std::uint64_t targetMicros_;
    std::uint64_t p95JitterMicros_ = 0;
    std::map<std::uint32_t, Packet> queue_;
    std::optional<std::uint32_t> nextSequence_; // the playout point; always set while playing
    bool isPlaying_ = false;
    std::deque<std::int64_t> transits_;
    std::vector<std::int64_t> rankedTransits_; // scratch space
    int turnsBelowTarget_ = 0;
    bool starved_ = false;
    int stalledTurns_ = 0;
};

} // namespace WimbraKit
