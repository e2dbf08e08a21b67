/*
 * Measures how Quon sessions between two endpoints of this process carry video-like datagrams: the
 * delay of frames, the processor time of the network threads and the time to recover from an
 * outage. The delay benchmarks share frameDelays, which sends frames as bursts of datagrams and
 * ends each with one that carries its sending time, and report, which turns the sorted delays into
 * counters. For distance and loss, a relay with a thread of its own stands between the endpoints.
 * The other two run a VideoFeed over an open session and read clocks around it.
 */
#include "Quon/Io/UdpSocket.h"
#include "Quon/Wire.h"
#include "support/Await.h"
#include "support/NetworkNamespace.h"
#include "support/Quon/Endpoints.h"

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <deque>
#include <future>
#include <random>

namespace {

using namespace Quon;
using namespace Testing;

// In bytes. A frame's size is divided by this and rounded down, and a short datagram with the time
// is added: 300,000 bytes become 272 full datagrams and one of 8 bytes.
constexpr std::size_t datagramSize = 1100;

double milliseconds(Base::Duration span) {
    return Base::Seconds(span).count() * 1000;
}

/// Passes packets between one viewer and a host, each after a delay, and loses some.
class DelayLine {
public:
    DelayLine(const SocketAddress& host, Base::Duration delay, double lostShare)
        : host_(host), delay_(delay), isLost_(lostShare) {}
    // Stopping the reactor lets run() return. Only then can the destruction of thread_, which
    // joins, come to an end.
    ~DelayLine() { reactor_.stop(); }

    [[nodiscard]] const SocketAddress& address() const { return socket_.address(); }

private:
    struct Delayed {
        Time due;
        SocketAddress destination;
        Base::Bytes packet;
    };

    // Runs on the reactor's thread, like release(), so the line needs no lock. A packet that does
    // not come from the host marks its sender as the viewer, to whom the host's packets then go.
    void hold(const SocketAddress& sender, Base::ByteView packet) {
        if (isLost_(random_)) {
            return;
        }
        viewer_ = sender == host_ ? viewer_ : sender;
        // The delay is the same for every packet, so the line stays sorted by due time and
        // release() need only look at its front. A delay that varied would break that.
        line_.push_back({Clock::now() + delay_, sender == host_ ? viewer_ : host_, Base::toBytes(packet)});
        release();
    }

    void release() {
        for (; !line_.empty() && line_.front().due <= Clock::now(); line_.pop_front()) {
            socket_.send({line_.front().destination}, line_.front().packet);
        }
        // With nothing waiting, the timer is put off to the end of time, and the next hold() sets
        // it again.
        timer_.setAt(line_.empty() ? Time::max() : line_.front().due);
    }

    // The order matters: socket and timer need the reactor, and the thread comes last so that it
    // starts when all the rest exists. Destruction goes backwards and joins the thread before
    // anything it uses is gone.
    SocketAddress host_;
    SocketAddress viewer_;
    Base::Duration delay_;
    std::minstd_rand random_;
    std::bernoulli_distribution isLost_;
    std::deque<Delayed> line_;
    Reactor reactor_;
    // Port 0 lets the system choose a free port on the host's own IP address.
    UdpSocket socket_{reactor_, host_.withPort(0),
                      [this](const UdpRoute& route, Base::ByteView packet) { hold(route.remote, packet); }};
    Timer timer_{reactor_, [this] { release(); }};
    std::jthread thread_{[this] { reactor_.run(); }};
};

/// Sends frames at their times, and gives the delay of each one's last datagram in milliseconds, sorted.
std::vector<double> frameDelays(Base::EventLoop& loop, const Session& session, int frameCount, Base::Duration interval,
                                const std::function<std::size_t(int)>& frameSize) {
    // Shared with the handler, which stays set on the viewer after this function returns.
    const auto delays = std::make_shared<std::vector<double>>();
    session.viewer.setDatagramHandler([delays](Base::ByteView datagram) {
        if (const auto sentAt = WireReader(datagram).integer<std::uint64_t>()) {
            delays->push_back(milliseconds(Clock::now().time_since_epoch() - Base::Duration(sentAt)));
        }
    });
    const Base::Instant start = loop.now();
    for (int index = 0; index < frameCount; ++index) {
        // Reckoned from the start, so that time spent sending one frame does not delay the
        // schedule of the next.
        await(loop, Base::sleepUntil(start + index * interval));
        std::vector frame(frameSize(index) / datagramSize, Base::Bytes(datagramSize));
        Base::Bytes& last = frame.emplace_back();
        // Stamped just before the frame is handed over, so the time it waits in the sender's queue
        // counts as delay.
        appendInteger<std::uint64_t>(last, Clock::now().time_since_epoch().count());
        await(loop, session.host.sendDatagrams(std::move(frame)));
    }
    // The backlog has to drain before the close, or frames still queued could be lost with it. The
    // delays are read only once the viewer has seen the close.
    await(loop, session.host.datagramBacklogAtMost(0));
    session.host.close(0);
    await(loop, session.viewer.closed());
    std::sort(delays->begin(), delays->end());
    return *delays;
}

// Expects sorted delays and throws when there are none. Of 1500 delays, p99 is the one at index
// 1485; of 100 it is the last, the same as the worst.
void report(benchmark::State& state, const std::vector<double>& delays) {
    state.counters["median_ms"] = delays.at(delays.size() / 2);
    state.counters["p99_ms"] = delays.at(delays.size() * 99 / 100);
    state.counters["worst_ms"] = delays.back();
}

void largeFrameOverLoopback(benchmark::State& state) {
    Base::EventLoop loop;
    const Endpoint host = bindOnLoopback();
    const Endpoint viewer = bindOnLoopback();
    for (auto _ : state) {
        report(state, frameDelays(loop, openSession(loop, viewer, host), 100, 50ms, [](int) { return 300'000; }));
    }
}
BENCHMARK(largeFrameOverLoopback)->Iterations(1)->Unit(benchmark::kSecond);

/// 8 Mbit/s in frames of uneven size, at the given round-trip time and percentage of loss.
void videoOverADistance(benchmark::State& state) {
    Base::EventLoop loop;
    const Endpoint host = bindOnLoopback();
    const Endpoint viewer = bindOnLoopback();
    // Half the round-trip time goes to each direction: 40 gives 20 ms each way. The loss strikes
    // each direction separately.
    const DelayLine line(host.boundSockets()[0], std::chrono::milliseconds(state.range(0)) / 2,
                         static_cast<double>(state.range(1)) / 100);
    for (auto _ : state) {
        const Session session = openSession(loop, viewer, host, EndpointAddress{host.nodeId(), {}, {line.address()}});
        // Sizes run from 8,000 to 24,999 bytes without a random source, so each run sends the
        // same: frame 0 has 8,000, frame 1 has 15,919, frame 2 has 23,838 and frame 3 has 14,757.
        report(state,
               frameDelays(loop, session, 1500, 16'667us, [](int index) { return 8'000 + index * 7919 % 17'000; }));
    }
}
BENCHMARK(videoOverADistance)->Args({40, 0})->Args({40, 1})->Args({40, 5})->Iterations(1)->Unit(benchmark::kSecond);

/// The processor-time clock of the network thread on which `receiver` runs.
clockid_t networkClock(Base::EventLoop& loop, const Connection& sender, const Connection& receiver) {
    // A promise takes one value and throws on a second, so the receiver may get just one datagram
    // while this handler is set.
    const auto found = std::make_shared<std::promise<clockid_t>>();
    receiver.setDatagramHandler([found](Base::ByteView) {
        clockid_t clock = 0;
        // The handler asks for its own thread's clock, which any thread of the process can then
        // read.
        pthread_getcpuclockid(pthread_self(), &clock);
        found->set_value(clock);
    });
    await(loop, sender.sendDatagram({0}));
    return found->get_future().get();
}

double secondsOn(clockid_t clock) {
    timespec time{};
    clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

/// Of the two network threads.
void processorShareAt15Megabits(benchmark::State& state) {
    Base::EventLoop loop;
    const Endpoint host = bindOnLoopback();
    const Endpoint viewer = bindOnLoopback();
    const Session session = openSession(loop, viewer, host);
    const clockid_t hostClock = networkClock(loop, session.viewer, session.host);
    const clockid_t viewerClock = networkClock(loop, session.host, session.viewer);
    for (auto _ : state) {
        const double hostBefore = secondsOn(hostClock);
        const double viewerBefore = secondsOn(viewerClock);
        // The feed starts after both clocks are read and lives to the end of the iteration.
        const VideoFeed video(loop, session, 29);
        await(loop, Base::sleepFor(5s));
        state.counters["host_percent"] = (secondsOn(hostClock) - hostBefore) / 5 * 100;
        state.counters["viewer_percent"] = (secondsOn(viewerClock) - viewerBefore) / 5 * 100;
        // 5e6 is the 5 seconds times a million: 8,600 datagrams of 1,100 bytes give 15.1.
        state.counters["Mbit/s"] = static_cast<double>(video.receivedDatagrams()) * datagramSize * 8 / 5e6;
    }
}
BENCHMARK(processorShareAt15Megabits)->Iterations(1)->Unit(benchmark::kSecond);

/// From the end of an outage of the given milliseconds until a new frame arrives.
void recoveryFromAnOutage(benchmark::State& state) {
    Base::EventLoop loop;
    // Has a loopback of its own, so cutting "lo" leaves the rest of the machine alone. Both
    // endpoints must be bound inside it.
    const NetworkNamespace computer;
    const Endpoint host = computer.inside([] { return bindOnLoopback(); });
    const Endpoint viewer = computer.inside([] { return bindOnLoopback(); });
    const Session session = openSession(loop, viewer, host);
    VideoFeed video(loop, session, 29);
    for (auto _ : state) {
        await(loop, Base::sleepFor(500ms));
        Base::Hold cut = computer.cut("lo");
        await(loop, Base::sleepFor(std::chrono::milliseconds(state.range(0))));
        cut.release();
        // Taken after the release, and reported as manual time, so neither the outage nor the
        // sleep before it is counted.
        const Time start = Clock::now();
        if (!video.flows()) {
            state.SkipWithError("the video never came back");
        }
        state.SetIterationTime(Base::Seconds(Clock::now() - start).count());
    }
}
BENCHMARK(recoveryFromAnOutage)->Arg(500)->Arg(3000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
