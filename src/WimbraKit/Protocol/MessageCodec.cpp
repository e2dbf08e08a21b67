/*
 * Turns a message into one frame and a frame back into a message. The `layOut` overloads list the
 * fields of each payload once and serve both directions: with a `Wire::Writer` they append the
 * fields, with a `Wire::Reader` they fill them in. Encoding lays out the payload first and then
 * completes the header, since the length is known only by then. Decoding reads the header, makes
 * an empty message of that type and lets the same `layOut` fill it. Reordering fields therefore
 * changes the wire format for writing and reading at once.
 */
#include "WimbraKit/Protocol/MessageCodec.h"

#include "WimbraKit/Protocol/WireFields.h"

namespace WimbraKit::MessageCodec {
namespace {

using enum MessageCodecError::Kind;

constexpr std::size_t handshakeValueLength = 32;

// Three fields are not read the way they are written.

void codecs(Wire::Writer& wire, VideoCodecs value) {
    wire.integer(static_cast<std::uint8_t>(value));
}

/// Codecs that only a newer viewer knows are dropped.
void codecs(Wire::Reader& wire, VideoCodecs& value) {
    value = VideoCodecs{wire.read<std::uint8_t>()} & VideoCodecs::all;
}

void quality(Wire::Writer& wire, VideoQuality value) {
    wire.integer(static_cast<std::uint8_t>(value));
}

/// A preset that only a newer viewer knows counts as the usual one.
void quality(Wire::Reader& wire, VideoQuality& value) {
    const VideoQuality wish{wire.read<std::uint8_t>()};
    // The comparison needs the last entry of `allVideoQualities` to be the greatest value; a byte
    // above it becomes `balanced` and does not fail the whole message.
    value = wish <= allVideoQualities.back() ? wish : VideoQuality::balanced;
}

// A 16-bit length, then, unless it is 0, the timestamp and the data. The length counts the data
// alone, so a packet of 3 bytes takes 2 + 8 + 3 = 13. A packet without data is written like no
// packet and reads back as `nullopt`.
void previousPacket(Wire::Writer& wire, const std::optional<RedundantAudio>& previous) {
    const std::size_t length = previous ? previous->data.size() : 0;
    if (length > Wire::maxCount) {
        throw MessageCodecError(invalidLength, length, "audioFrame.previous");
    }
    wire.integer(static_cast<std::uint16_t>(length));
    if (length > 0) {
        wire.integer(previous->ptsMicros);
        wire.rest(previous->data);
    }
}

void previousPacket(Wire::Reader& wire, std::optional<RedundantAudio>& previous) {
    if (const auto length = wire.read<std::uint16_t>(); length > 0) {
        // Braces evaluate their items from left to right, so the timestamp is read before the
        // data; arguments in parentheses would not promise that order.
        previous = RedundantAudio{wire.read<std::uint64_t>(), Base::toBytes(wire.take(length))};
    }
}

/// `Case`, which is constant when it is being written.
template <typename Payload, typename... Case>
concept Is = (std::same_as<std::remove_const_t<Payload>, Case> || ...);

// The payloads, field by field in wire order. `wire` is a `Wire::Writer` or a `Wire::Reader`.

void layOut(auto& wire, Is<Messages::Hello> auto& hello) {
    wire.uuid(hello.deviceID);
    wire.text(hello.name);
    wire.integer(hello.protocolVersion);
    wire.choice(hello.role, Role::client, "hello.role");
}

void layOut(auto& wire, Is<Messages::DisplayList> auto& list) {
    wire.list(list.displays, [&wire](auto& display) {
        wire.integer(display.id);
        wire.text(display.name);
        wire.integer(display.pixelWidth);
        wire.integer(display.pixelHeight);
        wire.real(display.scale, "displayInfo.scale");
        wire.flag(display.isMain, "displayInfo.isMain");
    });
}

void layOut(auto& wire, Is<Messages::SelectDisplay> auto& selection) {
    wire.integer(selection.id);
}

void layOut(auto& wire, Is<Messages::Ping> auto& ping) {
    wire.integer(ping.nonce);
    wire.integer(ping.sentMicros);
}

void layOut(auto& wire, Is<Messages::Pong> auto& pong) {
    wire.integer(pong.nonce);
    wire.integer(pong.sentMicros);
    wire.integer(pong.replyMicros);
}

void layOut(auto& wire, Is<Messages::Notice, Messages::Text> auto& message) {
    wire.text(message.text);
}

void layOut(auto& wire, Is<Messages::Pair> auto& pair) {
    wire.text(pair.secret);
    wire.text(pair.nodeID);
}

void layOut(auto& wire, Is<Messages::Paired> auto& paired) {
    wire.text(paired.ticket);
}

void layOut(auto& wire, Is<Messages::HostInfo> auto& message) {
    auto& info = message.info;
    wire.text(info.modelIdentifier);
    wire.text(info.modelName);
    wire.integer(info.osMajor);
    wire.integer(info.osMinor);
    wire.integer(info.osPatch);
    wire.flag(info.sharesWallpaper, "hostInfo.sharesWallpaper");
    // `os` may be absent and then adds no bytes, so it has to stay last: a reader could not tell a
    // field behind it from `os` itself.
    if (wire.hasTail(info.os)) {
        wire.choice(*info.os, HostOS::windows, "hostInfo.os");
    }
}

void layOut(auto& wire, Is<Messages::Wallpaper> auto& wallpaper) {
    wire.integer(wallpaper.displayID);
    wire.integer(wallpaper.revision);
    wire.integer(wallpaper.format);
    wire.rest(wallpaper.data);
}

void layOut(auto& wire, Is<Messages::ControlTakenOver> auto& message) {
    wire.text(message.by);
}

void layOut(auto& wire, Is<Messages::PairRequest> auto& request) {
    wire.bytes(request.commitment, handshakeValueLength, "pairRequest");
}

void layOut(auto& wire, Is<Messages::PairNonce> auto& message) {
    wire.bytes(message.nonce, handshakeValueLength, "pairNonce");
}

void layOut(auto& wire, Is<Messages::VideoFrame> auto& frame) {
    wire.integer(frame.header.displayID);
    wire.integer(frame.header.sequence);
    wire.integer(frame.header.ptsMicros);
    wire.flag(frame.header.isKeyframe, "videoFrame.isKeyframe");
    wire.choice(frame.header.codec, VideoCodec::hevc, "videoFrame.codec");
    wire.rest(frame.data);
}

// These encode to a bare header with length 0, and decoding refuses a payload that has any bytes.
void layOut(auto&, Is<Messages::RequestKeyframe, Messages::Pause, Messages::Resume> auto&) {}

void layOut(auto& wire, Is<Messages::AudioFrame> auto& frame) {
    wire.integer(frame.header.sequence);
    wire.integer(frame.header.ptsMicros);
    wire.choice(frame.header.codec, AudioCodec::aacELD, "audioFrame.codec");
    // Brings its own length and so can stand before `data`, which has none and runs to the end of
    // the payload.
    previousPacket(wire, frame.previous);
    wire.rest(frame.data);
}

void layOut(auto& wire, Is<Messages::AudioRoute> auto& message) {
    wire.choice(message.route, AudioRoute::both, "audioRoute");
}

void layOut(auto& wire, Is<Messages::VideoRequest> auto& message) {
    auto& request = message.request;
    codecs(wire, request.codecs);
    wire.integer(request.panelWidth);
    wire.integer(request.panelHeight);
    // The two fields travel together: a `maxFrameRate` without a `quality` is not sent.
    if (wire.hasTail(request.quality)) {
        quality(wire, *request.quality);
        wire.integer(request.maxFrameRate);
    }
}

void layOut(auto& wire, Is<Messages::PointerMove> auto& move) {
    wire.real(move.x, "pointerMove.x");
    wire.real(move.y, "pointerMove.y");
}

void layOut(auto& wire, Is<Messages::PointerButton> auto& press) {
    // The bound is the enum's last enumerator and has to move when another is added behind it.
    wire.choice(press.button, MouseButton::middle, "pointerButton.button");
    wire.flag(press.isDown, "pointerButton.isDown");
}

void layOut(auto& wire, Is<Messages::Scroll> auto& scroll) {
    wire.real(scroll.event.dx, "scroll.dx");
    wire.real(scroll.event.dy, "scroll.dy");
    wire.choice(scroll.event.phase, ScrollPhase::cancelled, "scroll.phase");
    wire.choice(scroll.event.momentumPhase, MomentumPhase::ended, "scroll.momentumPhase");
}

void layOut(auto& wire, Is<Messages::Key> auto& key) {
    wire.integer(key.code);
    wire.flag(key.isDown, "key.isDown");
    // `all` is 63, the sum of the six flags, so every combination lies within the bound: shift
    // with command is 1 + 8 = 9.
    wire.choice(key.modifiers, Modifiers::all, "key.modifiers");
}

void layOut(auto& wire, Is<Messages::Pen> auto& pen) {
    wire.real(pen.sample.x, "pen.x");
    wire.real(pen.sample.y, "pen.y");
    wire.real(pen.sample.pressure, "pen.pressure");
    wire.real(pen.sample.altitude, "pen.altitude");
    wire.real(pen.sample.azimuth, "pen.azimuth");
    wire.choice(pen.sample.phase, PenPhase::hover, "pen.phase");
}

void layOut(auto& wire, Is<Messages::Action> auto& message) {
    wire.choice(message.action, RemoteAction::nextDisplay, "action");
}

void layOut(auto& wire, Is<Messages::KeyboardLayout> auto& layout) {
    wire.text(layout.id);
}

void layOut(auto& wire, Is<Messages::Clipboard> auto& clipboard) {
    wire.textToEnd(clipboard.text, WimbraProtocol::maxClipboardLength);
}

// Gets from a type known at run time to a variant alternative, whose index must be known at
// compile time. The fold compares `type` with each entry and emplaces on the match:
// `selectDisplay` stands at index 2, so `emplace<2>` makes a `SelectDisplay`. A type that is not
// in the list would leave the default, an empty `Hello`.
template <std::size_t... index>
Message emptyMessage(MessageType type, std::index_sequence<index...>) {
    // Catches an entry added to only one of the two lists; their common order has to be kept by
    // hand.
    static_assert(sizeof...(index) == std::variant_size_v<Messages::Any>);
    Message message;
    ((allMessageTypes[index] == type ? void(message.emplace<index>()) : void()), ...);
    return message;
}

// Called by `encode` and `readHeader`, so the same limit holds in both directions.
void checkPayloadLength(std::size_t length) {
    if (length > WimbraProtocol::maxPayloadLength) {
        throw MessageCodecError(payloadTooLarge, length);
    }
}

} // namespace

Base::Bytes encode(const Message& message) {
    // The payload is written behind room for the header, so that a video frame is copied only once.
    Base::Bytes frame(WimbraProtocol::headerLength);
    Wire::Writer payload(frame);
    std::visit([&payload](const auto& fields) { layOut(payload, fields); }, message);
    const std::size_t length = frame.size() - WimbraProtocol::headerLength;
    // Has to pass before the header is written, which has room for only 32 bits of the length.
    checkPayloadLength(length);

    frame[0] = static_cast<std::uint8_t>(message.type());
    for (std::size_t index = 1; index < WimbraProtocol::headerLength; ++index) {
        // The lowest byte goes first: a length of 300 is 0x012C and puts 2C 01 00 00 into bytes 1
        // to 4.
        frame[index] = static_cast<std::uint8_t>(length >> (8 * (index - 1)));
    }
    return frame;
}

Message decode(Base::ByteView frame) {
    Wire::Reader wire(frame);
    const Header header = readHeader(wire.take(WimbraProtocol::headerLength));
    const Base::ByteView payload = wire.take(header.payloadLength);
    // Bytes behind the frame are refused before its payload is decoded.
    wire.expectEnd();
    return decodePayload(header.type, payload);
}

// Bytes behind the header are ignored, so `FrameParser` can pass all that it has buffered. The
// type is judged before the length: an unknown type with a huge length is reported as
// `unknownType`.
Header readHeader(Base::ByteView bytes) {
    Wire::Reader wire(bytes);
    const auto rawType = wire.read<std::uint8_t>();
    const auto length = wire.read<std::uint32_t>();
    const std::optional<MessageType> type = messageType(rawType);
    if (!type) {
        throw MessageCodecError(unknownType, rawType);
    }
    checkPayloadLength(length);
    return {*type, length};
}

// `type` selects the alternative and with it the `layOut` that reads the bytes. The length limit
// is not checked here; `decode` and `FrameParser` come with a length that `readHeader` has passed.
Message decodePayload(MessageType type, Base::ByteView payload) {
    Message message = emptyMessage(type, std::make_index_sequence<allMessageTypes.size()>());
    Wire::Reader wire(payload);
    std::visit([&wire](auto& fields) { layOut(wire, fields); }, message);
    wire.expectEnd();
    return message;
}

} // namespace WimbraKit::MessageCodec
