#pragma once

#include "WimbraKit/Protocol/Message.h"
#include "WimbraKit/Protocol/MessageCodecError.h"

/// Messages to frames and back: a type byte, the payload's length as 32 bits, little-endian, and the payload.
/// Decoding accounts for every byte; encoding checks only lengths. Both throw `MessageCodecError`.
namespace WimbraKit::MessageCodec {

struct Header {
    MessageType type;
    std::size_t payloadLength;
};

[[nodiscard]] Base::Bytes encode(const Message& message);

/// `frame` must hold exactly one frame.
[[nodiscard]] Message decode(Base::ByteView frame);

/// Reads the header at the start of `bytes`.
[[nodiscard]] Header readHeader(Base::ByteView bytes);
[[nodiscard]] Message decodePayload(MessageType type, Base::ByteView payload);

} // namespace WimbraKit::MessageCodec
