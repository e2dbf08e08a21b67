/*
 * Feeds arbitrary bytes to the message decoder, either as the payload of a single message or as a
 * stream cut into short chunks, and demands that whatever decodes also encodes and comes back
 * equal. Input refused with MessageCodecError ends the run quietly.
 */
#include "Check.h"
#include "WimbraKit/Protocol/FrameParser.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"

using namespace WimbraKit;

namespace {

void checkRoundTrip(const Message& message) {
    try {
        Fuzz::check(MessageCodec::decode(MessageCodec::encode(message)) == message, "a message round-trips");
    } catch (const MessageCodecError&) {
        // Caught here, because the handler in the entry point would take a failed encoding for
        // mere bad input.
        Fuzz::check(false, "what decodes also encodes");
    }
}

void parseAsStream(Base::ByteView stream, std::size_t chunkLength) {
    FrameParser parser(WimbraProtocol::maxUnauthenticatedPayloadLength);
    while (!stream.empty()) {
        const Base::ByteView chunk = stream.first(std::min(chunkLength, stream.size()));
        stream = stream.subspan(chunk.size());
        for (const Message& message : parser.append(chunk)) {
            checkRoundTrip(message);
        }
        // Complete frames have been handed over by now, so at most a frame lacking its last byte
        // may remain.
        Fuzz::check(parser.bufferedByteCount() < WimbraProtocol::headerLength + parser.maxPayloadLength,
                    "the buffer is bounded");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses: a message type takes the rest as its payload, any other the rest as a stream.
    const Base::ByteView rest(data + 1, size - 1);
    try {
        if (const std::optional<MessageType> type = messageType(data[0])) {
            checkRoundTrip(MessageCodec::decodePayload(*type, rest));
        } else {
            // Chunks hold 1 to 32 bytes: a first byte of 200, if it is no message type, gives 200
            // % 32 + 1 = 9.
            parseAsStream(rest, data[0] % 32 + 1);
        }
    } catch (const MessageCodecError&) {
    }
    return 0;
}
