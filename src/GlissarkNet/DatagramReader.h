#pragma once

#include "Base/Log.h"
#include "GlissarkNet/MessageChannel.h"
#include "GlissarkNet/VideoReassembler.h"

#include <mutex>

namespace GlissarkNet {

/// Turns a viewer's datagrams back into audio and video frames, and reports the video that did not make it.
/// It lives on the network thread, so that a frame changes thread once and not once a fragment.
class DatagramReader {
public:
    DatagramReader(Base::AsyncStream<WimbraKit::Message> incoming, FrameLossHandler onFrameLoss)
        : incoming_(std::move(incoming)), onFrameLoss_(std::move(onFrameLoss)) {}

    /// Takes any bytes without throwing. No other kind of message gets through this way.
    void receive(Base::ByteView datagram);

    /// Any thread.
    void divertAudio(AudioHandler handler);

private:
    template <typename Frame>
    bool deliver(Base::ByteView encoded, std::optional<double> reassemblyMillis = std::nullopt);
    std::optional<std::uint32_t> timeReassembly(Base::ByteView datagram);

    Base::AsyncStream<WimbraKit::Message> incoming_;
    FrameLossHandler onFrameLoss_;
    std::mutex audioMutex_;
    AudioHandler onAudio_;
    VideoReassembler reassembler_;
    /// The frame whose fragments are coming in, for the debug log.
    std::optional<std::pair<std::uint32_t, Base::StageClock>> reassembly_;
};

} // namespace GlissarkNet
