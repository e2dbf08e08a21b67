// Plays a hostile host: any datagrams at all, and then an honest frame that must still come through intact.
#include "GlissarkNet/DatagramReader.h"
#include "GlissarkNet/VideoFragmenter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

namespace {

using GlissarkNet::VideoReassembler;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

/// Half of them get a plausible header, so that fragments meet in one frame often enough.
Base::Bytes nextDatagram(FuzzedDataProvider& input) {
    Base::Bytes datagram;
    if (input.ConsumeBool()) {
        const auto upTo = [&](std::uint8_t most) { return input.ConsumeIntegralInRange<std::uint8_t>(0, most); };
        datagram = {0, 0, 0, 0, upTo(20), 0, upTo(3), 0, upTo(4)};
    }
    Base::append(datagram, Base::asBytes(input.ConsumeRandomLengthString(1200)));
    return datagram;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    VideoReassembler reassembler;
    GlissarkNet::DatagramReader reader(Base::AsyncStream<WimbraKit::Message>(1),
                                       [](std::int64_t lostFrames) { require(lostFrames > 0); });
    std::int64_t accountedFrames = 0;
    bool hasUsedLastNumber = false;

    while (input.remaining_bytes() > 0) {
        const Base::Bytes datagram = nextDatagram(input);
        reader.receive(datagram);
        const auto header = GlissarkNet::VideoFragmenter::readHeader(datagram);
        hasUsedLastNumber = hasUsedLastNumber || (header && header->seq == UINT32_MAX);
        if (const auto result = reassembler.receive(datagram); result.frame) {
            // Every number up to this one was either delivered or reported lost, exactly once.
            accountedFrames += result.lostFrames + 1;
            require(accountedFrames == std::int64_t{header.value().seq} + 1);
        }
        require(reassembler.partialCount() <= VideoReassembler::maxPartials);
        require(reassembler.bufferedBytes() <= VideoReassembler::maxBufferedBytes);
    }

    if (!hasUsedLastNumber) {
        const Base::ByteView frame(data, std::min<std::size_t>(size, 4096));
        VideoReassembler::Result result;
        for (const Base::Bytes& fragment : GlissarkNet::VideoFragmenter::fragments(frame, UINT32_MAX, 100)) {
            result = reassembler.receive(fragment);
        }
        require(result.frame == Base::toBytes(frame) && reassembler.bufferedBytes() == 0);
    }
    return 0;
}
