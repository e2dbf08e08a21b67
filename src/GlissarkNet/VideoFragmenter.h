#pragma once

#include "Base/Bytes.h"

#include <stdexcept>

namespace GlissarkNet {

/// A frame is too large to be cut into datagrams of the given size.
class FragmentError : public std::runtime_error {
public:
    FragmentError(std::size_t frameLength, std::size_t maxDatagramSize);

    std::size_t frameLength;
    std::size_t maxDatagramSize;

    bool operator==(const FragmentError& other) const {
        return frameLength == other.frameLength && maxDatagramSize == other.maxDatagramSize;
    }
};

/// Cuts an encoded video frame into datagrams.
namespace VideoFragmenter {

constexpr std::size_t headerLength = 9;
constexpr std::size_t maxFragments = 4096;

/// What follows the kind byte of a video datagram. Unlike the integers inside frames, these are big-endian.
struct Header {
    std::uint32_t seq;
    std::uint16_t index;
    std::uint16_t count;
};

/// Nothing unless this is a video datagram whose index and count make sense.
[[nodiscard]] std::optional<Header> readHeader(Base::ByteView datagram);

/// How many fragments the frame needs. Throws `FragmentError`.
std::size_t validate(std::size_t frameLength, std::size_t maxDatagramSize);

/// The frame's datagrams, in order. Throws `FragmentError`.
[[nodiscard]] std::vector<Base::Bytes> fragments(Base::ByteView frame, std::uint32_t seq, std::size_t maxDatagramSize);

} // namespace VideoFragmenter
} // namespace GlissarkNet
