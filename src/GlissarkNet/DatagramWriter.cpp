/*
 * Encodes frames and fits them to the size that the connection takes, capped by the writer's own
 * maximum. Video is cut into numbered fragments, while audio is never cut and is offered in at
 * most two forms. The video frame number is the only state kept between calls.
 */
#include "GlissarkNet/DatagramWriter.h"

#include "GlissarkNet/DatagramKind.h"
#include "GlissarkNet/MessageChannel.h"
#include "GlissarkNet/VideoFragmenter.h"
#include "WimbraKit/Protocol/MessageCodec.h"

namespace GlissarkNet {
namespace {

std::size_t mediaDatagramSize(std::optional<std::uint64_t> maxDatagramSize) {
    if (!maxDatagramSize) {
        throw GlissarkNetError(GlissarkNetError::Kind::datagramsUnsupported);
    }
    // A connection that takes 1400 bytes gives 1100, and one that takes 900 gives 900.
    return std::min<std::uint64_t>(*maxDatagramSize, DatagramWriter::maxMediaDatagramSize);
}

Base::Bytes audioDatagram(const WimbraKit::Message& frame) {
    Base::Bytes datagram{static_cast<std::uint8_t>(DatagramKind::audio)};
    Base::append(datagram, WimbraKit::MessageCodec::encode(frame));
    return datagram;
}

} // namespace

std::vector<Base::Bytes> DatagramWriter::videoFragments(const WimbraKit::Message& frame,
                                                        std::optional<std::uint64_t> maxDatagramSize) {
    const std::size_t size = mediaDatagramSize(maxDatagramSize);
    const Base::Bytes encoded = WimbraKit::MessageCodec::encode(frame);
    // The viewer would count a skipped number as a lost frame.
    VideoFragmenter::validate(encoded.size(), size);
    // The atomic increment gives concurrent calls different numbers. After 4294967295 comes 0.
    return VideoFragmenter::fragments(encoded, frameSeq_++, size);
}

std::vector<Base::Bytes> DatagramWriter::audioDatagrams(WimbraKit::Messages::AudioFrame frame,
                                                        std::optional<std::uint64_t> maxDatagramSize) {
    const std::size_t size = mediaDatagramSize(maxDatagramSize);
    std::vector<Base::Bytes> forms;
    forms.push_back(audioDatagram(frame));
    if (frame.previous) {
        frame.previous.reset();
        forms.push_back(audioDatagram(std::move(frame)));
    }
    // The sizes include the kind byte. At a limit of 1100, forms of 1300 and 700 bytes leave only
    // the second; if neither fits, the result is empty and nothing is thrown.
    std::erase_if(forms, [&](const Base::Bytes& form) { return form.size() > size; });
    return forms;
}

} // namespace GlissarkNet
