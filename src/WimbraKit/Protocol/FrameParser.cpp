/*
 * Buffers the chunks of a stream and decodes each frame once it is complete, leaving a partial one
 * for the next call.
 */
#include "WimbraKit/Protocol/FrameParser.h"

#include "Base/Function.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

namespace WimbraKit {

std::vector<Message> FrameParser::append(Base::ByteView chunk) {
    using WimbraProtocol::headerLength;

    Base::append(buffer_, chunk);
    Base::ByteView unread = buffer_;
    // Runs on the way out, after a throw too, and keeps just the unread tail: of 12 buffered
    // bytes, a frame of 5 + 3 leaves 4. Erasing earlier would invalidate `unread`.
    const Base::Hold dropConsumed([&] { buffer_.erase(buffer_.begin(), buffer_.end() - std::ssize(unread)); });

    std::vector<Message> messages;
    while (unread.size() >= headerLength) {
        const auto [type, length] = MessageCodec::readHeader(unread);
        if (length > maxPayloadLength) {
            throw MessageCodecError(MessageCodecError::Kind::payloadTooLarge, length);
        }
        if (unread.size() < headerLength + length) {
            break;
        }
        messages.push_back(MessageCodec::decodePayload(type, unread.subspan(headerLength, length)));
        unread = unread.subspan(headerLength + length);
    }
    return messages;
}

} // namespace WimbraKit
