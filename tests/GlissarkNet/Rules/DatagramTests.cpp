/*
 * Checks how messages are cut into datagrams and put together again. DatagramWriter encodes a
 * message and numbers video frames, VideoFragmenter slices a frame behind nine-byte headers, and
 * VideoReassembler collects the slices, reporting each finished frame with the number of frames
 * lost before it. The last test sends datagrams through a whole channel, where only media messages
 * may come out. Sequence numbers start at 0, and the loss counts depend on that.
 */
#include "GlissarkNet/DatagramReader.h"
#include "GlissarkNet/DatagramWriter.h"
#include "GlissarkNet/VideoFragmenter.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "support/Await.h"
#include "support/Net/MemoryChannel.h"

#include <gtest/gtest.h>

#include <numeric>

namespace GlissarkNet {
namespace {

using Base::Bytes;
using Result = VideoReassembler::Result;
using VideoFragmenter::fragments;
using WimbraKit::Message;
namespace Messages = WimbraKit::Messages;

// Values wrap round after 255, so longer results repeat every 256 bytes.
Bytes counting(std::size_t length) {
    Bytes bytes(length);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

/// The first of a frame's two fragments, or the only one.
Bytes half(std::uint32_t seq) {
    // A limit of 10 leaves one byte of payload after the nine-byte header, so two bytes make two
    // fragments.
    return fragments(Bytes{1, 2}, seq, 10).front();
}
Bytes whole(std::uint32_t seq) {
    return fragments(Bytes{1}, seq, 10).front();
}

TEST(VideoFragmenter, WritesABigEndianHeaderBeforeEachSlice) {
    // The header is a zero byte, then the sequence number in four bytes, the index in two and the
    // count in two. A limit of 11 leaves two payload bytes, so three bytes are split 2 + 1.
    EXPECT_EQ(fragments(Bytes{7, 8, 9}, 0x01020304, 11),
              (std::vector<Bytes>{{0, 1, 2, 3, 4, 0, 0, 0, 2, 7, 8}, {0, 1, 2, 3, 4, 0, 1, 0, 2, 9}}));
    // An empty frame still yields one fragment, a bare header, so that its sequence number reaches
    // the receiver.
    EXPECT_EQ(fragments({}, 0, 1100), (std::vector<Bytes>{{0, 0, 0, 0, 0, 0, 0, 0, 1}}));
}

TEST(VideoFragmenter, CountsFragmentsUpToTheLimit) {
    // 1100 less the header is 1091 bytes per fragment, and 4096 fragments of 1091 make 4,468,736
    // bytes. One byte more would need a fragment too many. A limit of 9 leaves no room for payload
    // and is refused even for an empty frame.
    EXPECT_EQ(VideoFragmenter::validate(1091, 1100), 1);
    EXPECT_EQ(VideoFragmenter::validate(1092, 1100), 2);
    EXPECT_EQ(VideoFragmenter::validate(4'468'736, 1100), 4096);
    EXPECT_THROW(VideoFragmenter::validate(4'468'737, 1100), FragmentError);
    EXPECT_THROW(VideoFragmenter::validate(0, 9), FragmentError);
}

TEST(VideoReassembler, TakesFragmentsInAnyOrderAndIgnoresRepeats) {
    const Bytes frame = counting(250);
    for (const auto& order : {std::vector{0, 1, 2}, {2, 1, 0}, {0, 2, 2, 0, 1}}) {
        // 100 payload bytes each: fragments of 100, 100 and 50.
        const auto pieces = fragments(frame, 0, 109);
        VideoReassembler reassembler;
        Result result;
        for (const int index : order) {
            // Checked before each piece, so the frame may appear only with the last one. Repeats
            // are ignored without counting as dropped.
            EXPECT_EQ(result, Result{});
            result = reassembler.receive(pieces[index]);
        }
        EXPECT_EQ(result, (Result{frame, 0}));
        EXPECT_EQ(reassembler.droppedDatagrams(), 0);
    }
}

TEST(VideoReassembler, ACompleteFrameGivesUpOlderOnesAndCountsEachOnce) {
    VideoReassembler reassembler;
    for (const std::uint32_t seq : {1, 2, 9}) {
        EXPECT_EQ(reassembler.receive(half(seq)), Result{});
    }
    // Frames 0, 1 and 2 are lost: 0 was never seen, and 1 and 2 were incomplete. The half of frame
    // 9 is newer and stays buffered.
    EXPECT_EQ(reassembler.receive(whole(3)), (Result{Bytes{1}, 3}));
    EXPECT_EQ(reassembler.bufferedBytes(), 1) << "only the newer frame is kept";
    // Frames no newer than the last one delivered are ignored, and their losses aren't counted
    // again.
    EXPECT_EQ(reassembler.receive(whole(2)), Result{});
    EXPECT_EQ(reassembler.receive(whole(3)), Result{});
    EXPECT_EQ(reassembler.receive(whole(5)).lostFrames, 1);
    // Lost are 6 up to UINT32_MAX - 1, which is UINT32_MAX - 6 frames; the partial frame 9 is one
    // of them.
    EXPECT_EQ(reassembler.receive(whole(UINT32_MAX)).lostFrames, UINT32_MAX - 6);
    EXPECT_EQ(reassembler.droppedDatagrams(), 0);
}

TEST(VideoReassembler, MalformedDatagramsAreCountedAndHarmNoFrame) {
    const auto pieces = fragments(Bytes{1, 2}, 0, 10);
    // In order: empty, a byte short of a header, an unknown first byte, a count of zero, a count
    // of 4097, index 2 of 2, and a count of 3 for a frame begun with 2.
    const Bytes malformed[] = {{},
                               {0, 0, 0, 0, 0, 0, 0, 0},
                               {2, 0, 0, 0, 0, 0, 1, 0, 2, 9},
                               {0, 0, 0, 0, 1, 0, 0, 0, 0},
                               {0, 0, 0, 0, 1, 0, 0, 0x10, 1},
                               {0, 0, 0, 0, 0, 0, 2, 0, 2, 9},
                               {0, 0, 0, 0, 0, 0, 1, 0, 3, 9}};
    VideoReassembler reassembler;
    EXPECT_EQ(reassembler.receive(pieces[0]), Result{});
    for (const Bytes& datagram : malformed) {
        EXPECT_EQ(reassembler.receive(datagram), Result{});
    }
    EXPECT_EQ(reassembler.droppedDatagrams(), std::size(malformed));
    EXPECT_EQ(reassembler.receive(pieces[1]).frame, (Bytes{1, 2}));
}

TEST(VideoReassembler, TheOldestPartialFrameMakesRoom) {
    VideoReassembler reassembler;
    // Eight partial frames fit. Frame 1 arrives ninth but is the oldest by number, so it is the
    // one given up, and frame 2 can still be completed.
    for (const std::uint32_t seq : {2, 3, 4, 5, 6, 7, 8, 9, 1}) {
        EXPECT_EQ(reassembler.receive(half(seq)), Result{});
    }
    EXPECT_EQ(reassembler.receive(fragments(Bytes{1, 2}, 1, 10)[1]), Result{});
    EXPECT_TRUE(reassembler.receive(fragments(Bytes{1, 2}, 2, 10)[1]).frame);

    // Each first fragment holds 3,000,000 bytes. There is a limit on bytes as well: the third
    // pushes out the older frames until only 21 and 22 remain.
    for (const std::uint32_t seq : {20, 21, 22}) {
        EXPECT_EQ(reassembler.receive(fragments(Bytes(3'000'001), seq, 3'000'009).front()), Result{});
    }
    EXPECT_EQ(reassembler.bufferedBytes(), 6'000'000);
}

TEST(DatagramWriter, ARefusedFrameUsesNoSequenceNumber) {
    DatagramWriter writer;
    const Message frame = Messages::VideoFrame{{}, Bytes(5000)};
    // Without a datagram size nothing can be sent, and with a limit of 10 the frame would need
    // more than 4096 fragments. Neither failure may use up a number, or the receiver would count a
    // lost frame.
    EXPECT_THROW((void)writer.videoFragments(frame, std::nullopt), GlissarkNetError);
    EXPECT_THROW((void)writer.videoFragments(frame, 10), FragmentError);
    for (const std::uint32_t seq : {0, 1}) {
        const Bytes first = writer.videoFragments(frame, 1400).front();
        EXPECT_EQ(VideoFragmenter::readHeader(first)->seq, seq);
        // Datagrams stay at 1100 bytes even where the connection allows 1400.
        EXPECT_EQ(first.size(), 1100);
    }
}

TEST(DatagramWriter, AudioShedsItsRedundancyBeforeItIsDropped) {
    Messages::AudioFrame frame{{}, Bytes(500), std::nullopt};
    const Bytes reduced = DatagramWriter::audioDatagrams(frame, 1400).at(0);
    // One byte of redundancy is encoded to measure the overhead. If that datagram has n bytes,
    // 1101 - n bytes of redundancy bring the total to exactly 1100.
    frame.previous.emplace().data.resize(1);
    frame.previous->data.resize(1101 - DatagramWriter::audioDatagrams(frame, 1400).at(0).size());
    EXPECT_EQ(DatagramWriter::audioDatagrams(frame, 1400).at(0).size(), 1100);

    // At 1101 bytes the previous frame is left out, and the result equals the datagram built
    // without it. At a limit of 400 the 500 bytes of current audio don't fit either, so nothing is
    // sent and nothing is thrown.
    frame.previous->data.push_back(0);
    EXPECT_EQ(DatagramWriter::audioDatagrams(frame, 1400), std::vector<Bytes>{reduced});
    EXPECT_TRUE(DatagramWriter::audioDatagrams(frame, 400).empty());
    EXPECT_THROW((void)DatagramWriter::audioDatagrams(frame, std::nullopt), GlissarkNetError);
}

TEST(DatagramReader, OnlyMediaGetsThroughAndUnusableVideoCountsAsLost) {
    Testing::ManualExecutor executor;
    std::vector<std::int64_t> losses;
    const auto [host, viewer] =
        Testing::MemoryChannel::makePair({.onFrameLoss = [&](std::int64_t count) { losses.push_back(count); }});
    const Message video = Messages::VideoFrame{{}, counting(3000)};
    const Bytes notice = WimbraKit::MessageCodec::encode(Messages::Notice{"smuggled"});

    // A leading 1 marks audio, but the content is a notice, so it must not come through.
    Bytes asAudio{1};
    Base::append(asAudio, notice);
    for (const Bytes& datagram : {asAudio, Bytes{1}, fragments(notice, 2, 1100)[0], whole(3)}) {
        viewer->receiveDatagram(datagram);
    }
    for (const Bytes& datagram : fragments(WimbraKit::MessageCodec::encode(video), 4, 1100)) {
        viewer->receiveDatagram(datagram);
    }
    // Frame 2 reports the missing 0 and 1, then itself because it holds a notice. Frame 3 can't be
    // decoded and counts as one. The bad audio adds nothing, and frame 4 follows without a gap.
    EXPECT_EQ(losses, (std::vector<std::int64_t>{2, 1, 1}));
    EXPECT_EQ(Testing::await(executor, viewer->incoming().next()), video);
    EXPECT_EQ(viewer->incoming().size(), 0);
}

} // namespace
} // namespace GlissarkNet
