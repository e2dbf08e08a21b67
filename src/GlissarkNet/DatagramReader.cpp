#include "GlissarkNet/DatagramReader.h"

#include "GlissarkNet/DatagramKind.h"
#include "WimbraKit/Protocol/MessageCodec.h"

namespace GlissarkNet {

/// Answers whether the bytes were a `Frame`.
template <typename Frame>
bool DatagramReader::deliver(Base::ByteView encoded) {
    try {
        WimbraKit::Message message = WimbraKit::MessageCodec::decode(encoded);
        if (!message.as<Frame>()) {
            return false;
        }
        incoming_.push(std::move(message));
        return true;
    } catch (const WimbraKit::MessageCodecError&) {
        return false;
    }
}

void DatagramReader::receive(Base::ByteView datagram) {
    if (isOfKind(datagram, DatagramKind::audio)) {
        deliver<WimbraKit::Messages::AudioFrame>(datagram.subspan(1));
        return;
    }
    const VideoReassembler::Result result = reassembler_.receive(datagram);
    if (result.lostFrames > 0) {
        onFrameLoss_(result.lostFrames);
    }
    if (result.frame && !deliver<WimbraKit::Messages::VideoFrame>(*result.frame)) {
        onFrameLoss_(1);
    }
}

} // namespace GlissarkNet
