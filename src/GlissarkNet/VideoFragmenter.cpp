#include "GlissarkNet/VideoFragmenter.h"

#include "GlissarkNet/DatagramKind.h"
#include "Quon/Wire.h"

#include <fmt/core.h>

namespace GlissarkNet {
namespace {

Base::Bytes makeDatagram(const VideoFragmenter::Header& header, Base::ByteView slice) {
    Base::Bytes datagram;
    datagram.reserve(VideoFragmenter::headerLength + slice.size());
    datagram.push_back(static_cast<std::uint8_t>(DatagramKind::video));
    Quon::appendInteger(datagram, header.seq);
    Quon::appendInteger(datagram, header.index);
    Quon::appendInteger(datagram, header.count);
    Base::append(datagram, slice);
    return datagram;
}

} // namespace

FragmentError::FragmentError(std::size_t frameLength, std::size_t maxDatagramSize)
    : std::runtime_error(fmt::format("oversize(frameLength: {}, maxDatagramSize: {})", frameLength, maxDatagramSize)),
      frameLength(frameLength),
      maxDatagramSize(maxDatagramSize) {}

std::optional<VideoFragmenter::Header> VideoFragmenter::readHeader(Base::ByteView datagram) {
    if (datagram.size() < headerLength || !isOfKind(datagram, DatagramKind::video)) {
        return std::nullopt;
    }
    Quon::WireReader reader(datagram.subspan(1));
    const Header header{.seq = reader.integer<std::uint32_t>(),
                        .index = reader.integer<std::uint16_t>(),
                        .count = reader.integer<std::uint16_t>()};
    return header.index < header.count && header.count <= maxFragments ? std::optional(header) : std::nullopt;
}

std::size_t VideoFragmenter::validate(std::size_t frameLength, std::size_t maxDatagramSize) {
    if (maxDatagramSize > headerLength) {
        const std::size_t count = frameLength == 0 ? 1 : (frameLength - 1) / (maxDatagramSize - headerLength) + 1;
        if (count <= maxFragments) {
            return count;
        }
    }
    throw FragmentError(frameLength, maxDatagramSize);
}

std::vector<Base::Bytes> VideoFragmenter::fragments(Base::ByteView frame, std::uint32_t seq,
                                                    std::size_t maxDatagramSize) {
    const auto count = static_cast<std::uint16_t>(validate(frame.size(), maxDatagramSize));
    std::vector<Base::Bytes> datagrams;
    datagrams.reserve(count);
    for (std::uint16_t index = 0; index < count; ++index) {
        const std::size_t length = std::min(frame.size(), maxDatagramSize - headerLength);
        datagrams.push_back(makeDatagram({seq, index, count}, frame.first(length)));
        frame = frame.subspan(length);
    }
    return datagrams;
}

} // namespace GlissarkNet
