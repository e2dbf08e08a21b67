// Video between two real nodes over loopback, from the host's encoded frame to the message on the viewer's main thread.
// It runs in real time: the figures are in the counters, not in the time column.

#include "Base/Allocator.h"
#include "Base/Crypto.h"
#include "Base/Files.h"
#include "GlissarkNet/GlissarkNode.h"
#include "WimbraKit/Transport/MonotonicMicros.h"
#include "support/Await.h"
#include "support/FakeNetworkInterfaces.h"

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

using GlissarkNet::GlissarkNode;
using Testing::await;
using WimbraKit::monotonicMicros;
using WimbraKit::Messages::VideoFrame;

// Each entry is a path such as /proc/self/task/1234, one for each thread that the whole process
// has at this moment, so two listings can be compared to find what started in between.
std::set<Base::Path> currentThreads() {
    return {std::filesystem::directory_iterator("/proc/self/task"), {}};
}

/// A node with a main thread of its own, which knows what all its threads have cost.
class Computer {
public:
    // Sums the first field of each thread's schedstat, the nanoseconds it has spent on a
    // processor. The sum runs from the threads' start, so a caller takes it twice and subtracts. A
    // file that cannot be opened adds 0.
    [[nodiscard]] double processorSeconds() const {
        double nanoseconds = 0;
        for (const Base::Path& thread : threads_) {
            double running = 0;
            std::ifstream(thread / "schedstat") >> running;
            nanoseconds += running;
        }
        return nanoseconds / 1e9;
    }

private:
    [[nodiscard]] std::set<Base::Path> newThreads() const {
        std::set<Base::Path> threads = currentThreads();
        std::erase_if(threads, [&](const Base::Path& thread) { return earlierThreads_.contains(thread); });
        return threads;
    }

    // Has to stay the first member: members are initialised in the order of declaration, and this
    // list must be taken before main and node start their threads.
    const std::set<Base::Path> earlierThreads_ = currentThreads();
    const Testing::FakeNetworkInterfaces interfaces_;

public:
    Base::EventThread main{"main"};
    const std::shared_ptr<GlissarkNode> node =
        GlissarkNode::bind(main, interfaces_, {}, GlissarkNet::GlissarkNetwork::homeOnly());

private:
    // Has to stay the last member, so that it finds what main and node have started. Threads that
    // start later are not counted. A second Computer has the first one's threads among its earlier
    // ones, so neither pays for the other.
    const std::set<Base::Path> threads_ = newThreads();
};

struct Stream {
    std::size_t frameBytes;
    int frameCount;
    Base::Duration interval;
};

// Each wait is reckoned from the start, not from the frame before, so a slow send does not push
// back the later frames. The last wait gives the last frame one more interval before the channel
// is cancelled.
Base::Task<> sendFrames(GlissarkNet::MessageChannel& channel, Stream stream) {
    const Base::Bytes picture = Base::randomBytes(stream.frameBytes);
    const Base::Instant start = Base::ContinuousClock::now();
    for (int index = 0; index < stream.frameCount; ++index) {
        co_await channel.send(VideoFrame{{.ptsMicros = monotonicMicros()}, picture});
        co_await Base::sleepUntil(start + (index + 1) * stream.interval);
    }
    channel.cancel();
}

// Runs until incoming() has no more to give. Each message is taken to be a VideoFrame, the only
// kind sendFrames sends. The two time stamps can be subtracted because both ends read the same
// clock in one process.
Base::Task<> receiveFrames(GlissarkNet::MessageChannel& channel, std::vector<double>& delaysMillis) {
    while (const auto message = co_await channel.incoming().next()) {
        const std::uint64_t delay = monotonicMicros() - message->as<VideoFrame>()->header.ptsMicros;
        delaysMillis.push_back(static_cast<double>(delay) / 1000);
    }
}

void video(benchmark::State& state, Stream stream) {
    Base::keepFreedMemory(); // As the application does.
    Base::EventLoop loop;
    Computer host;
    Computer viewer;
    const auto arrivals = host.node->connections();
    const auto viewerEnd = await(loop, viewer.node->connect(GlissarkNode::ticketForNodeID(host.node->nodeID()),
                                                            {fmt::format("127.0.0.1:{}", *host.node->lanPort())}, false,
                                                            [](std::int64_t) {}));
    await(loop, viewerEnd->send(WimbraKit::Messages::Resume{}));
    const auto hostEnd = await(loop, arrivals.next()).value();
    hostEnd->authenticate();

    // One iteration is all that a connection serves, as sendFrames cancels the channel at its end.
    for (auto _ : state) {
        const double hostBefore = host.processorSeconds();
        const double viewerBefore = viewer.processorSeconds();
        // The receiver fills this from the viewer's thread by reference, so it may be read only
        // after receiver.finished().
        std::vector<double> delays;
        const Base::TaskHandle receiver = Base::spawn(viewer.main, receiveFrames(*viewerEnd, delays));
        const Base::TaskHandle sender = Base::spawn(host.main, sendFrames(*hostEnd, stream));
        await(loop, receiver.finished(), 10min);
        await(loop, sender.finished());

        // The planned length of the stream: 100 frames 50 ms apart make 5 s. A thread group that
        // used 0.5 s of processor time in it counts as 10 percent, and several busy threads can
        // pass 100.
        const double seconds = Base::Seconds(stream.frameCount * stream.interval).count();
        std::ranges::sort(delays);
        state.counters["median_ms"] = delays.at(delays.size() / 2);
        state.counters["p95_ms"] = delays.at(delays.size() * 95 / 100);
        state.counters["lost_frames"] = static_cast<double>(stream.frameCount - std::ssize(delays));
        state.counters["host_percent"] = (host.processorSeconds() - hostBefore) / seconds * 100;
        state.counters["viewer_percent"] = (viewer.processorSeconds() - viewerBefore) / seconds * 100;
    }
}
// 300,000 bytes 20 times a second are 48 Mbit/s. The stream below sends 250,000 bits 60 times a
// second, which makes its 15.
BENCHMARK_CAPTURE(video, framesOf300KB, Stream{300'000, 100, 50ms})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(video, at15MegabitsASecond, Stream{31'250, 300, 16'667us})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
