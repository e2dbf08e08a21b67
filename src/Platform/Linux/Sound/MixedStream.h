#pragma once

#include "Platform/Sound.h"

#include <span>

namespace Platform {

/// What an application's stream plays, on its way into the chunks of another recording. The two come on schedules of
/// their own, however closely their devices keep time, so the stream's sound is mixed in once a reserve more than
/// the first chunk needs has come: a stream that comes a little late is then heard without holes.
class MixedStream {
public:
    /// `reserve`: samples per channel, at least as many as come at a time.
    explicit MixedStream(std::size_t reserve) : reserve_(reserve) {}

    void append(std::span<const float> interleaved);

    /// Adds as much of the stream's sound as `chunk` is long, once it has begun; any more comes next time.
    void mixInto(PlanarSamples& chunk);

    /// Mixes in what is left, with no reserve, now that nothing more will come.
    void drain() { isDraining_ = true; }
    [[nodiscard]] bool isDrained() const { return isDraining_ && pending_.front().empty(); }

    /// Samples per channel not mixed in yet.
    [[nodiscard]] std::size_t held() const { return pending_.front().size(); }

private:
    std::size_t reserve_;
    PlanarSamples pending_{soundChannels};
    bool hasBegun_ = false;
    bool isDraining_ = false;
};

} // namespace Platform
