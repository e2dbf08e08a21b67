#pragma once

#include "WimbraKit/Protocol/Message.h"

#include <atomic>

namespace GlissarkNet {

/// Turns a channel's audio and video frames into datagrams. Owned by the channel; thread-safe.
///
/// `maxDatagramSize` is what the connection takes at present. Without one, both operations throw `GlissarkNetError`.
class DatagramWriter {
public:
    /// Fits every path, whatever more the present one would take.
    static constexpr std::size_t maxMediaDatagramSize = 1100;

    /// Frames are numbered from 0. Throws `FragmentError` without using up a number.
    [[nodiscard]] std::vector<Base::Bytes> videoFragments(const WimbraKit::Message& frame,
                                                          std::optional<std::uint64_t> maxDatagramSize);

    /// The forms of the frame that fit, best first: whole, then without its redundant packet.
    [[nodiscard]] static std::vector<Base::Bytes> audioDatagrams(WimbraKit::Messages::AudioFrame frame,
                                                                 std::optional<std::uint64_t> maxDatagramSize);

private:
    std::atomic<std::uint32_t> frameSeq_ = 0;
};

} // namespace GlissarkNet
