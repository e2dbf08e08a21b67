/*
 * Holds the wire format and the negotiation rules to fixed values. Encoding and decoding are each
 * compared with the same hand-written bytes; then come broken frames, lengths on either side of a
 * limit, and streams cut into pieces, where the parser carries its buffer and its payload limit
 * from one append to the next. The last tests check functions without state that choose version,
 * frame rate, bit rate and codec. Codec failures are thrown, and errorOf turns them into values
 * that a table can hold.
 */
#include "WimbraKit/Protocol/FrameParser.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "support/HexBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace WimbraKit {
namespace {

namespace M = Messages;
using Base::Bytes;
using Error = MessageCodecError;
using enum Error::Kind;

using Testing::hex;

// Gives the thrown codec error, or nullopt when the action succeeds, so one optional describes
// either outcome. Exceptions of other types pass through and fail the test.
std::optional<Error> errorOf(auto action) {
    try {
        action();
        return std::nullopt;
    } catch (const Error& error) {
        return error;
    }
}

// Written out by hand, so that a mistake made alike in both directions shows.
TEST(MessageCodec, EveryMessageHasItsExactBytes) {
    const Base::UUID device = *Base::UUID::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
    // A frame is a type byte, a four-byte little-endian payload length and the payload. Hello with
    // "é" has 16 + 2 + 2 + 2 + 1 = 23 payload bytes, hence 17000000; the string's own two-byte
    // length counts UTF-8 bytes, not characters. Clipboard text has no inner length, as it fills
    // its payload. Unset trailing fields are left out: the first HostInfo stops after its flag,
    // the second adds a byte for the system.
    const std::vector<std::pair<Message, std::string>> frames{
        {M::Hello{device, "é", 18, Role::client}, "01 17000000 00112233445566778899aabbccddeeff 0200c3a9 1200 01"},
        {M::DisplayList{{{7, "A", 1920, 1080, 2, true}}},
         "02 16000000 0100 07000000 010041 80070000 38040000 00000040 01"},
        {M::SelectDisplay{0x01020304}, "03 04000000 04030201"},
        {M::Ping{1, 0x0102030405060708}, "04 10000000 0100000000000000 0807060504030201"},
        {M::Pong{1, 2, 3}, "05 18000000 0100000000000000 0200000000000000 0300000000000000"},
        {M::Notice{"hi"}, "06 04000000 02006869"},
        {M::Pair{"s", "nn"}, "07 07000000 010073 02006e6e"},
        {M::Paired{"t"}, "08 03000000 010074"},
        {M::HostInfo{{"i", "n", 14, 5, 1, true, {}}}, "09 0d000000 010069 01006e 0e00 0500 0100 01"},
        {M::HostInfo{{"", "", 0, 0, 0, false, HostOS::windows}}, "09 0c000000 0000 0000 0000 0000 0000 00 01"},
        {M::Wallpaper{1, 2, 9, {0xff, 0xd8}}, "0a 0b000000 01000000 02000000 09 ffd8"},
        {M::ControlTakenOver{"b"}, "0d 03000000 010062"},
        {M::PairRequest{Bytes(32, 0xaa)}, "0e 20000000" + std::string(64, 'a')},
        {M::PairNonce{Bytes(32, 0xbb)}, "0f 20000000" + std::string(64, 'b')},
        {M::VideoFrame{{1, 2, 3, false, VideoCodec::hevc}, {9}},
         "10 13000000 01000000 02000000 0300000000000000 00 01 09"},
        {M::RequestKeyframe{}, "11 00000000"},
        {M::Pause{}, "12 00000000"},
        {M::Resume{}, "13 00000000"},
        {M::AudioFrame{{1, 2, AudioCodec::aacELD}, {9}, {}}, "14 10000000 01000000 0200000000000000 01 0000 09"},
        {M::AudioFrame{{1, 2, AudioCodec::opus}, {9}, RedundantAudio{5, {7, 8}}},
         "14 1a000000 01000000 0200000000000000 00 0200 0500000000000000 0708 09"},
        {M::AudioRoute{AudioRoute::both}, "15 01000000 02"},
        {M::VideoRequest{{VideoCodecs::hevc, 4, 5, {}, 0}}, "16 09000000 02 04000000 05000000"},
        {M::VideoRequest{{VideoCodecs::all, 4, 5, VideoQuality::text, 120}},
         "16 0c000000 03 04000000 05000000 03 7800"},
        {M::PointerMove{0.5F, 1}, "20 08000000 0000003f 0000803f"},
        {M::PointerButton{MouseButton::middle, true}, "21 02000000 02 01"},
        {M::Scroll{{-1, 2, ScrollPhase::cancelled, MomentumPhase::ended}}, "22 0a000000 000080bf 00000040 04 03"},
        {M::Key{0x0104, true, Modifiers::shift | Modifiers::command}, "23 04000000 0401 01 09"},
        {M::Text{std::string("a\0", 2)}, "24 04000000 02006100"},
        {M::Pen{{0, 0.5F, 1, 2, -1, PenPhase::hover}}, "25 15000000 00000000 0000003f 0000803f 00000040 000080bf 03"},
        {M::Action{RemoteAction::nextDisplay}, "26 01000000 0a"},
        {M::KeyboardLayout{""}, "27 02000000 0000"},
        {M::Clipboard{"hi"}, "28 02000000 6869"},
    };
    std::set<MessageType> covered;
    // Collects the type byte as it stands on the wire, so renumbering a message shows here too.
    std::set<int> admittedOnly;
    for (const auto& [message, digits] : frames) {
        SCOPED_TRACE(digits);
        EXPECT_EQ(MessageCodec::encode(message), hex(digits));
        EXPECT_TRUE(MessageCodec::decode(hex(digits)) == message);
        covered.insert(message.type());
        if (requiresAdmission(message.type())) {
            admittedOnly.insert(hex(digits)[0]);
        }
    }
    // The 32 rows cover 29 types, since HostInfo, AudioFrame and VideoRequest appear twice. A new
    // message type needs a row and a higher count.
    EXPECT_EQ(covered.size(), 29U);
    EXPECT_EQ(admittedOnly, (std::set{2, 9, 10, 16, 20, 40}));
}

TEST(MessageCodec, BadFramesGiveTheirOwnError) {
    // The rows also fix which check comes first. Four bytes are no full header, so the type is not
    // judged yet; with a full header an unknown type wins over an absurd length. The payload limit
    // is inclusive: 0x01000000 bytes are merely missing, while 0x01000001 are too many even though
    // none of them have arrived. With two bad floats, the first field is the one reported.
    const std::vector<std::pair<std::string, Error>> frames{
        {"00 000000", Error(truncated)},
        {"00 ffffffff", Error(unknownType, 0)},
        {"0b 00000000", Error(unknownType, 11)},
        {"17 00000000", Error(unknownType, 23)},
        {"29 00000000", Error(unknownType, 41)},
        {"10 01000001", Error(payloadTooLarge, 16'777'217)},
        {"10 00000001", Error(truncated)},
        {"11 00000000 00", Error(trailingBytes, 1)},
        {"03 05000000 0000000000", Error(trailingBytes, 1)},
        {"03 03000000 000000", Error(truncated)},
        {"02 02000000 0100", Error(truncated)},
        {"06 03000000 0100ff", Error(invalidUTF8)},
        {"06 03000000 0200ff", Error(truncated)},
        {"09 0c000000 0000 0000 0000 0000 0000 00 02", Error(invalidValue, 2, "hostInfo.os")},
        {"0f 21000000" + std::string(66, '0'), Error(trailingBytes, 1)},
        {"14 0f000000 01000000 0200000000000000 00 0100", Error(truncated)},
        {"15 01000000 03", Error(invalidValue, 3, "audioRoute")},
        {"16 0b000000 01 04000000 05000000 00 00", Error(truncated)},
        {"20 08000000 0000807f 0000c07f", Error(invalidFloat, 0, "pointerMove.x")},
        {"21 02000000 00 02", Error(invalidValue, 2, "pointerButton.isDown")},
        {"22 0a000000 00000000 00000000 04 04", Error(invalidValue, 4, "scroll.momentumPhase")},
        {"23 04000000 0400 01 40", Error(invalidValue, 64, "key.modifiers")},
        {"26 01000000 0b", Error(invalidValue, 11, "action")},
        {"28 01000000 80", Error(invalidUTF8)},
        {"28 01001000" + std::string(2 * 1'048'577, '4'), Error(stringTooLong, 1'048'577)},
    };
    for (const auto& [digits, error] : frames) {
        // The clipboard row alone has over two million digits, so only the start of a row is
        // printed.
        EXPECT_EQ(errorOf([&] { return MessageCodec::decode(hex(digits)); }), error) << digits.substr(0, 80);
    }
}

TEST(MessageCodec, EncodingChecksEachLengthAtItsLimit) {
    // An empty optional means that encoding must succeed. Counts held in two bytes end at 65,535.
    // The video row aims at the whole payload instead: 18 bytes of fixed fields and 16,777,217 -
    // 18 of data come to one byte over the limit.
    const std::vector<std::pair<Message, std::optional<Error>>> messages{
        {M::Text{std::string(65'535, 'a')}, {}},
        {M::Text{std::string(65'536, 'a')}, Error(stringTooLong, 65'536)},
        {M::Clipboard{std::string(1'048'576, 'a')}, {}},
        {M::Clipboard{std::string(1'048'577, 'a')}, Error(stringTooLong, 1'048'577)},
        {M::DisplayList{std::vector<DisplayInfo>(65'535)}, {}},
        {M::DisplayList{std::vector<DisplayInfo>(65'536)}, Error(tooManyElements, 65'536)},
        {M::PairNonce{Bytes(31)}, Error(invalidLength, 31, "pairNonce")},
        {M::AudioFrame{{}, {}, RedundantAudio{0, Bytes(65'536)}}, Error(invalidLength, 65'536, "audioFrame.previous")},
        {M::VideoFrame{{}, Bytes(16'777'217 - 18)}, Error(payloadTooLarge, 16'777'217)},
    };
    for (const auto& [message, error] : messages) {
        EXPECT_EQ(errorOf([&] { return MessageCodec::encode(message); }), error) << name(message.type());
    }
}

TEST(MessageCodec, ANewerViewersCodecsAndQualityAreTolerated) {
    const Message expected = M::VideoRequest{{VideoCodecs::all, 4, 5, VideoQuality::balanced, 30}};
    // Unknown codec bits are dropped (0xff becomes both known codecs) and the unknown quality 7
    // reads as balanced. The rate after it, 0x001e = 30, must still be read. Other messages are
    // strict: an unknown modifier bit in a key is an error.
    EXPECT_TRUE(MessageCodec::decode(hex("16 0c000000 ff 04000000 05000000 07 1e00")) == expected);
}

TEST(FrameParser, GivesTheSameMessagesHoweverTheStreamIsCut) {
    const Bytes stream = hex("06 04000000 02006869  11 00000000  03 04000000 02000000  12 0000");
    // Each chunk size from one byte to all 26 gets a new parser, so every position in the stream
    // is a cut at least once. The limit of 4 equals the largest payload here, which must still
    // pass.
    for (std::size_t chunk = 1; chunk <= stream.size(); ++chunk) {
        FrameParser parser(4);
        std::vector<Message> messages;
        for (std::size_t start = 0; start < stream.size(); start += chunk) {
            for (Message& message :
                 parser.append(std::span(stream).subspan(start, std::min(chunk, stream.size() - start)))) {
                messages.push_back(message);
            }
        }
        EXPECT_TRUE(messages == (std::vector<Message>{M::Notice{"hi"}, M::RequestKeyframe{}, M::SelectDisplay{2}}));
        // The stream ends inside a header, and these three bytes wait for the rest.
        EXPECT_EQ(parser.bufferedByteCount(), 3U);
    }
}

TEST(FrameParser, RefusesAnOversizeFrameByItsHeaderAlone) {
    FrameParser parser(4096);
    // 0x1000 = 4096 bytes are announced, exactly the limit, so the parser waits for them without
    // an error.
    EXPECT_TRUE(parser.append(hex("28 00100000")).empty());
    // The lower limit applies to the header already buffered: appending nothing is enough to have
    // it checked again.
    parser.maxPayloadLength = 4095;
    EXPECT_EQ(errorOf([&] { return parser.append({}); }), Error(payloadTooLarge, 4096));
}

TEST(FrameParser, KeepsOnlyTheBadFrameAfterAFailure) {
    FrameParser parser(4096);
    EXPECT_EQ(errorOf([&] { return parser.append(hex("11 00000000  26 01000000 0b  11")); }),
              Error(invalidValue, 11, "action"));
    // The good five-byte frame has left the buffer. The bad one, six bytes, stays together with
    // the single byte that followed it.
    EXPECT_EQ(parser.bufferedByteCount(), 7U);
}

TEST(WimbraProtocol, VersionsNegotiateDownwards) {
    // Offers below 13 get no session, 13 to 18 are taken as they are, and higher ones come down to
    // 18.
    const std::pair<std::uint16_t, std::optional<std::uint16_t>> versions[] = {
        {0, std::nullopt}, {12, std::nullopt}, {13, 13}, {17, 17}, {18, 18}, {40, 18},
    };
    for (const auto& [offered, session] : versions) {
        EXPECT_EQ(WimbraProtocol::sessionVersion(offered), session) << offered;
    }
    EXPECT_EQ(ClientVersions{15}.hello(true), 18);
    EXPECT_EQ(ClientVersions{15}.hello(false), 15);
    EXPECT_EQ(ClientVersions{15}.features(14), 14);
    EXPECT_FALSE(ClientVersions::sharesClipboard(17));
    EXPECT_TRUE(ClientVersions::sharesClipboard(18));
}

TEST(VideoRequest, RatesAndCodecFollowTheViewersWishes) {
    // A limit of 0 stands for no wish and gives 60. A refresh rate of 0 or NaN counts as 60 as
    // well, whereas infinity leaves the limit to decide. Fractions are rounded, so 59.94 Hz allows
    // 60 frames and does not fall to 59.
    const struct {
        std::uint16_t limit;
        double refresh;
        int expected;
    } rates[] = {{0, 120, 60},   {30, 59.94, 30},   {120, 59.94, 60},   {120, 0, 60},
                 {120, NAN, 60}, {120, 119.5, 120}, {90, INFINITY, 90}, {1, 60, 1}};
    for (const auto& [limit, refresh, expected] : rates) {
        EXPECT_EQ(VideoRequest::frameRate(VideoRequest{.maxFrameRate = limit}, refresh), expected) << refresh;
    }
    EXPECT_EQ(VideoRequest::frameRate(std::nullopt, 120), 60);

    // The base rate holds for 60 frames a second and shrinks in proportion. Speed takes 0.6 of it
    // and quality 1.5, the others leave it alone: 8,000,000 × 0.6 × 30 / 60 = 2,400,000.
    const struct {
        int base;
        std::optional<VideoQuality> quality;
        int frameRate;
        int expected;
    } bitRates[] = {
        {8'000'000, VideoQuality::speed, 30, 2'400'000},  {10'000'000, VideoQuality::quality, 60, 15'000'000},
        {10'000'000, VideoQuality::speed, 60, 6'000'000}, {10'000'000, VideoQuality::balanced, 30, 5'000'000},
        {10'000'000, VideoQuality::text, 60, 10'000'000}, {10'000'000, std::nullopt, 60, 10'000'000},
    };
    for (const auto& [base, quality, frameRate, expected] : bitRates) {
        EXPECT_EQ(VideoRequest::bitRate(base, VideoRequest{.quality = quality}, frameRate), expected) << expected;
    }
    EXPECT_EQ(VideoRequest::bitRate(10'000'000, std::nullopt, 60), 10'000'000);

    // H.264 is the fallback even for a request that names HEVC alone, when the second argument is
    // false. Full chroma takes both the text quality and HEVC, so it must be asked about the codec
    // finally chosen.
    const VideoRequest text{.codecs = VideoCodecs::hevc, .quality = VideoQuality::text};
    EXPECT_EQ(VideoRequest::hostCodec(text, false), VideoCodec::h264);
    EXPECT_EQ(VideoRequest::hostCodec(text, true), VideoCodec::hevc);
    EXPECT_FALSE(VideoRequest::chroma444(text, VideoCodec::h264));
    EXPECT_TRUE(VideoRequest::chroma444(text, VideoCodec::hevc));
}

TEST(WimbraProtocol, HexPairsAreTwoLowerCaseDigitsEach) {
    // 15 needs its leading zero; without it the pairs would no longer line up with the bytes.
    EXPECT_EQ(hexPairs(Bytes{0, 15, 171}), (std::vector<std::string>{"00", "0f", "ab"}));
    EXPECT_TRUE(hexPairs({}).empty());
}

} // namespace
} // namespace WimbraKit
