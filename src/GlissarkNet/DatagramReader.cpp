/*
 * Sorts datagrams by their first byte. Audio is decoded at once, while the rest goes through the
 * reassembler until a frame is complete; both end in deliver(), which pushes to the stream or
 * hands audio to the diverting handler. The mutex guards only that handler: receive() uses the
 * reassembler and the clock without a lock, so its calls must not overlap.
 */
#include "GlissarkNet/DatagramReader.h"

#include "GlissarkNet/DatagramKind.h"
#include "GlissarkNet/VideoFragmenter.h"
#include "WimbraKit/Protocol/MessageCodec.h"

namespace GlissarkNet {
namespace {

constexpr Base::Logger logger{Base::clientSubsystem, "display"};

} // namespace

/// Answers whether the bytes were a `Frame`.
template <typename Frame>
bool DatagramReader::deliver(Base::ByteView encoded, std::optional<double> reassemblyMillis) {
    try {
        WimbraKit::Message message = WimbraKit::MessageCodec::decode(encoded);
        const auto* frame = message.as<Frame>();
        if (!frame) {
            return false;
        }
        if constexpr (std::is_same_v<Frame, WimbraKit::Messages::VideoFrame>) {
            if (reassemblyMillis) {
                logger.debug("Stages of frame {}: reassembly {:.2f} ms", frame->header.ptsMicros, *reassemblyMillis);
            }
        }
        if constexpr (std::is_same_v<Frame, WimbraKit::Messages::AudioFrame>) {
            // Held while the handler runs, so once divertAudio() returns the old handler is no
            // longer called. A handler must not call divertAudio() itself.
            const std::lock_guard lock(audioMutex_);
            if (onAudio_) {
                // Asked for again because `frame` points to const and could not be moved from.
                onAudio_(std::move(*message.as<Frame>()));
                return true;
            }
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
    // Comes before the reassembler, since a frame of one fragment is complete within this same
    // call.
    const std::optional<std::uint32_t> seq = timeReassembly(datagram);
    const VideoReassembler::Result result = reassembler_.receive(datagram);
    if (result.lostFrames > 0) {
        onFrameLoss_(result.lostFrames);
    }
    if (!result.frame) {
        return;
    }
    std::optional<double> reassemblyMillis;
    if (seq && reassembly_ && reassembly_->first == *seq) {
        reassemblyMillis = reassembly_->second.lap();
        reassembly_.reset();
    }
    if (!deliver<WimbraKit::Messages::VideoFrame>(*result.frame, reassemblyMillis)) {
        // The frame was complete but did not decode to video, so the reassembler has not counted
        // it as lost.
        onFrameLoss_(1);
    }
}

void DatagramReader::divertAudio(AudioHandler handler) {
    const std::lock_guard lock(audioMutex_);
    onAudio_ = std::move(handler);
}

/// The frame that a datagram belongs to, while stage times are logged. A frame's clock starts with its first fragment.
std::optional<std::uint32_t> DatagramReader::timeReassembly(Base::ByteView datagram) {
    if (!Base::isLogged(Base::LogLevel::debug)) {
        return std::nullopt;
    }
    const auto header = VideoFragmenter::readHeader(datagram);
    if (!header) {
        return std::nullopt;
    }
    // Only one clock is kept. If fragments of frames 7, 8 and 7 arrive in that order, the last one
    // starts the clock of frame 7 again.
    if (!reassembly_ || reassembly_->first != header->seq) {
        reassembly_.emplace(header->seq, Base::StageClock());
    }
    return header->seq;
}

} // namespace GlissarkNet
