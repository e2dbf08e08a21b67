#pragma once

#include "Base/EventLoop.h"
#include "Cavuno/Media/DisplayLayer.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "WimbraKit/Protocol/Message.h"
#include "support/Bitmap.h"

namespace Cavuno {

/// The viewer's end of the picture's road, with the real decoder.
struct VideoReceiver {
    void receive(const WimbraKit::Messages::VideoFrame& frame) {
        if (std::optional<SampleBuffer> sample = assembler.assemble(frame.header, frame.data)) {
            layer.enqueue(std::move(*sample));
        }
    }

    /// Waits until a pixel has a colour, give or take what coding loses.
    [[nodiscard]] bool shows(int x, int y, std::uint32_t color) {
        return loop.runUntil([&] {
            const auto picture = layer.picture();
            return picture && x < picture->width && y < picture->height &&
                   Testing::colorDistance(picture->at(x, y), color) <= 4;
        });
    }

    Base::EventLoop loop;
    Platform::LibavDecoding decoding;
    SampleBufferAssembler assembler;
    DisplayLayer layer{loop, decoding};
};

} // namespace Cavuno
