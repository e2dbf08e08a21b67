#pragma once

#include "WimbraKit/Protocol/Message.h"

namespace WimbraKit {

/// Cuts messages out of a byte stream. Owned by the stream's one reader.
class FrameParser {
public:
    explicit FrameParser(std::size_t maxPayloadLength) : maxPayloadLength(maxPayloadLength) {}

    /// The messages that `chunk` completes. Throws `MessageCodecError`, after which the bad frame stays at the front of
    /// the buffer and the messages before it in the same call are lost.
    [[nodiscard]] std::vector<Message> append(Base::ByteView chunk);

    [[nodiscard]] std::size_t bufferedByteCount() const { return buffer_.size(); }

    /// Checked as soon as a header is complete, so that a peer can never make the parser hold more.
    /// It may be changed between calls.
    std::size_t maxPayloadLength;

private:
    Base::Bytes buffer_;
};

} // namespace WimbraKit
