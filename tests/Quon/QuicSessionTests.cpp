#include "Quon/Quic/QuicSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>

namespace Quon {
namespace {

/// A line held to a rate by a router, which lets a burst through at once, queues what comes faster, and drops what
/// finds the queue full. Called once a millisecond.
class Shaper {
public:
    Shaper(std::size_t bytesPerMillisecond, std::size_t burst, Base::Duration queue)
        : bytesPerMillisecond_(bytesPerMillisecond),
          burst_(burst),
          limit_(bytesPerMillisecond * static_cast<std::size_t>(queue / 1ms) + burst),
          tokens_(burst) {}

    void queue(Base::ByteView packet) {
        if (queuedBytes_ + packet.size() > limit_) {
            ++dropped;
            return;
        }
        queuedBytes_ += packet.size();
        queue_.push_back(Base::toBytes(packet));
    }

    void release(const std::function<void(Base::Bytes)>& send) {
        tokens_ = std::min(tokens_ + bytesPerMillisecond_, burst_);
        while (!queue_.empty() && queue_.front().size() <= tokens_) {
            tokens_ -= queue_.front().size();
            queuedBytes_ -= queue_.front().size();
            send(std::move(queue_.front()));
            queue_.pop_front();
        }
    }

    std::size_t dropped = 0;

private:
    std::size_t bytesPerMillisecond_;
    std::size_t burst_;
    std::size_t limit_;
    std::size_t tokens_;
    std::size_t queuedBytes_ = 0;
    std::deque<Base::Bytes> queue_;
};

/// Two sessions in simulated time, on a wire whose weather a seed decides. No link choice comes to their rescue here.
class Simulation {
public:
    struct Side final : QuicSession::Listener {
        void streamReceived(StreamId, Base::ByteView bytes, bool) override { Base::append(streamBytes, bytes); }
        void datagramReceived(Base::ByteView) override { ++datagramCount; }

        std::optional<QuicSession> session;
        Base::Bytes streamBytes;
        std::size_t datagramCount = 0;
    };

    explicit Simulation(unsigned seed) : random_(seed) {
        const Base::Bytes alpn{1};
        viewer.session.emplace(viewer, identity_, key_.nodeId(), alpn, now);
        viewer.session->flush(now, [&](Base::ByteView packet) {
            host.session.emplace(host, identity_, OpeningPacket::parse(packet).value(), std::vector(1, alpn), now);
            host.session->receive(packet, now);
        });
        run(100ms);
        viewer.session->openStream();
        viewer.session->outgoing().queue(0, {1});
        run(100ms);
    }

    int upTo(int limit) { return std::uniform_int_distribution(0, limit)(random_); }

    /// Offers a frame as the real sender does: only when the one before has left.
    void sendFrame(int datagramCount) {
        backlog_ -= host.session->outgoing().takeSentDatagramBytes();
        for (int count = backlog_ == 0 ? datagramCount : 0; count > 0; --count) {
            host.session->outgoing().queueDatagram(Base::Bytes(1100));
            backlog_ += 1100;
        }
    }

    /// Offers a frame as the real channel does: fragment by fragment, while less than 24 KiB waits to be sent.
    void offerFrame(int datagramCount) { offered_ += datagramCount; }

    void run(Base::Duration span) {
        for (const Time end = now + span; now < end; now += 1ms) {
            offer();
            if (shaper) {
                shaper->release(
                    [&](Base::Bytes packet) { wire_.emplace(now + delay, std::pair(&viewer, std::move(packet))); });
            }
            while (!wire_.empty() && wire_.begin()->first <= now) {
                const auto [receiver, packet] = wire_.extract(wire_.begin()).mapped();
                receiver->session->receive(packet, now);
            }
            if (!viewerIsGone) {
                step(viewer, host);
            }
            if (!hostIsGone) {
                step(host, viewer);
            }
        }
    }

    Time now = Time(1h);
    Base::Duration delay = 10ms;
    int jitterMilliseconds = 0;
    int lossPercent = 0;
    /// As if the viewer had been killed: it sends nothing more, and what is sent to it is lost.
    bool viewerIsGone = false;
    bool hostIsGone = false;

    std::optional<Shaper> shaper;

private:
    void offer() {
        backlog_ -= host.session->outgoing().takeSentDatagramBytes();
        for (; offered_ > 0 && backlog_ + 1100 <= 24 * 1024; --offered_) {
            host.session->outgoing().queueDatagram(Base::Bytes(1100));
            backlog_ += 1100;
        }
    }

    void step(Side& sender, Side& receiver) {
        sender.session->expire(now);
        sender.session->flush(now, [&](Base::ByteView packet) {
            if (shaper && &receiver == &viewer) {
                shaper->queue(packet);
            } else if (upTo(99) >= lossPercent && !(viewerIsGone && &receiver == &viewer) &&
                       !(hostIsGone && &receiver == &host)) {
                wire_.emplace(now + delay + 1ms * upTo(jitterMilliseconds),
                              std::pair(&receiver, Base::toBytes(packet)));
            }
        });
    }

    std::minstd_rand random_;
    const SecretKey key_ = SecretKey::generate();
    const TlsIdentity identity_{key_.nodeId(), key_};
    std::multimap<Time, std::pair<Side*, Base::Bytes>> wire_;
    std::size_t backlog_ = 0;
    int offered_ = 0;

public:
    Side viewer;
    Side host;
};

bool videoResumes(Simulation& world) {
    world.lossPercent = 0;
    const std::size_t before = world.viewer.datagramCount;
    for (int frame = 0; frame < 250 && world.viewer.datagramCount < before + 100; ++frame) {
        world.sendFrame(10);
        world.run(16ms);
    }
    return world.viewer.datagramCount >= before + 100;
}

TEST(QuicSessions, ALonePacketLeavesNoTimerForItsPacingButARunIsPaced) {
    Simulation world(1);
    world.delay = 1ms;
    world.run(2s);
    QuicSession& host = *world.host.session;
    const auto ignore = [](Base::ByteView) {};
    for (int frame = 0; frame < 3; ++frame) {
        const Time sent = world.now + 20ms * frame;
        host.outgoing().queueDatagram(Base::Bytes(80));
        host.flush(sent, ignore);
        EXPECT_GT(host.expiry(), sent + 10ms) << frame;
        host.flush(sent + 1ms, ignore);
        EXPECT_GT(host.expiry(), sent + 10ms) << frame;
    }

    const Time sent = world.now + 100ms;
    for (int count = 0; count < 40; ++count) {
        host.outgoing().queueDatagram(Base::Bytes(1100));
    }
    std::size_t packets = 0;
    host.flush(sent, [&](Base::ByteView) { ++packets; });
    EXPECT_LT(packets, 40U);
    EXPECT_LT(host.expiry(), sent + 2ms);
}

// A new page, its steps to sharpness and the keyframe that follows them, again and again through a line of 20 Mbit/s.
TEST(QuicSessions, VideoThroughAShaperThatLetsBurstsPassLosesNothing) {
    struct Case {
        Base::Duration delay;
        std::size_t burst;
        Base::Duration queue;
    };
    for (const auto& [delay, burst, queue] :
         {Case{1ms, 32 * 1024, 50ms}, Case{20ms, 32 * 1024, 50ms}, Case{10ms, 16 * 1024, 100ms}}) {
        Simulation world(1);
        world.delay = delay;
        world.shaper.emplace(2500, burst, queue);
        world.run(1s);
        for (int repeat = 0; repeat < 10; ++repeat) {
            for (const int count : {150, 190, 220, 300, 2, 2}) {
                world.offerFrame(count);
                world.run(100ms);
            }
            world.run(500ms);
        }
        EXPECT_EQ(world.shaper->dropped, 0U) << delay / 1ms;
    }
}

// More video than a line of 2 Mbit/s carries, for ten seconds, behind a router whose queue holds less than a keyframe.
// Until the first loss nothing tells how little the line takes.
TEST(QuicSessions, VideoFasterThanTheLineWaitsInTheSenderOnceTheRoutersQueueHasOverflowed) {
    Simulation world(1);
    world.delay = 1ms;
    world.shaper.emplace(250, 32 * 1024, 50ms);
    world.run(1s);
    const auto sendFrames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            world.offerFrame(25);
            world.run(16ms);
        }
    };
    sendFrames(60);
    const std::size_t droppedAtFirst = world.shaper->dropped;
    EXPECT_GT(droppedAtFirst, 0U);
    sendFrames(600);
    EXPECT_EQ(world.shaper->dropped, droppedAtFirst);
}

// A relayed path far away, on a bad day: 800 ms there and back, 300 ms of jitter each way, a tenth of the packets lost.
// Nothing but the keep-alives travels, as when the screen is still and nobody types. Whichever side vanishes, the other
// gives it up within seconds.
TEST(QuicSessions, ASlowJitteryPathKeepsItsSessionWhileAPeerThatVanishesIsGivenUpWithinSeconds) {
    for (const bool isViewerGone : {true, false}) {
        Simulation world(1);
        world.delay = 400ms;
        world.jitterMilliseconds = 300;
        world.lossPercent = 10;
        EXPECT_NO_THROW(world.run(60s));

        (isViewerGone ? world.viewerIsGone : world.hostIsGone) = true;
        const Time goneAt = world.now;
        try {
            world.run(60s);
            ADD_FAILURE() << "the session was never given up, the viewer gone: " << isViewerGone;
        } catch (const Error& error) {
            EXPECT_EQ(error.kind(), Error::Kind::timedOut) << error.what();
            EXPECT_LT(world.now - goneAt, 8s) << "the viewer gone: " << isViewerGone;
        }
    }
}

// A relay may take seconds to carry the first answer, and the viewer's own deadline for reaching the host is longer
// than the silence after which an open connection is given up: the dial waits for the handshake's own limit, and says
// that it ran out, not that a connection it never had has fallen silent.
TEST(QuicSessions, ADialThatNobodyAnswersWaitsForTheHandshakesLimitRatherThanTheSilenceOfAnOpenConnection) {
    struct Nobody final : QuicSession::Listener {
        void streamReceived(StreamId, Base::ByteView, bool) override {}
        void datagramReceived(Base::ByteView) override {}
    } nobody;
    const SecretKey key = SecretKey::generate();
    const TlsIdentity identity{key.nodeId(), key};
    const Time start = Time(1h);
    Time now = start;
    QuicSession dial(nobody, identity, key.nodeId(), Base::Bytes{1}, now);
    try {
        for (; now < start + 30s; now += 1ms) {
            dial.expire(now);
            dial.flush(now, [](Base::ByteView) {});
        }
        ADD_FAILURE() << "the dial never gave up";
    } catch (const Error& error) {
        EXPECT_EQ(error.kind(), Error::Kind::timedOut) << error.what();
        EXPECT_STREQ(error.what(), "the peer did not answer in time");
        EXPECT_GE(now - start, 15s) << error.what();
        EXPECT_LT(now - start, 16s) << error.what();
    }
}

TEST(QuicSessions, DatagramsResumeWhereverAnOutageCatchesThem) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Simulation world(seed);
        if (seed % 2 == 0) {
            world.host.session->outgoing().queue(0, {1});
        }
        ASSERT_TRUE(videoResumes(world)) << seed;
        world.lossPercent = 100;
        // Small frames far apart fill the window at a moment when nothing else waits to be sent.
        for (int frame = 0, count = 1 + world.upTo(30); frame < 8; ++frame) {
            world.sendFrame(count);
            world.run(1ms * world.upTo(150));
        }
        EXPECT_TRUE(videoResumes(world)) << seed;
    }
}

TEST(QuicSessions, NoMixOfLossDisorderAndRestartsBreaksAConnection) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Simulation world(seed);
        Base::Bytes written;
        for (int spell = 0; spell < 12; ++spell) {
            world.delay = 1ms * world.upTo(60);
            world.jitterMilliseconds = world.upTo(20);
            world.lossPercent = std::array{0, 5, 30, 100}[world.upTo(3)];
            if (world.upTo(1) == 0) {
                world.host.session->restartMeasurements(world.now);
            }
            const Base::Bytes message(world.upTo(3000), spell);
            Base::append(written, message);
            world.host.session->outgoing().queue(0, message);
            for (int frame = world.upTo(20); frame > 0; --frame) {
                world.sendFrame(world.upTo(30));
                world.run(16ms);
            }
        }
        world.lossPercent = 0;
        world.run(5s);
        EXPECT_TRUE(videoResumes(world)) << seed;
        EXPECT_TRUE(world.viewer.streamBytes == written) << seed;
    }
}

} // namespace
} // namespace Quon
