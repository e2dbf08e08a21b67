/*
 * Measures a relay in three ways: how much it forwards, how much memory it holds for idle nodes,
 * and how fast sessions move between it and a direct path. The first two start a relay process in
 * a network of its own and drive bare nodes from a single reactor on the benchmark's thread. The
 * third uses whole endpoints in a simulated internet and keeps the slowest of its rounds.
 */
#include "support/Await.h"
#include "support/Quon/Endpoints.h"
#include "support/Quon/RawNode.h"
#include "support/Quon/TestRelay.h"

#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <sys/resource.h>

#include <fstream>
#include <list>

namespace {

using namespace Quon;
using namespace Testing;

double secondsSince(Time start) {
    return Base::Seconds(Clock::now() - start).count();
}

/// A relay with TLS on the loopback of a computer that this thread has entered.
struct LocalRelay {
    LocalRelay() : certificate("IP:127.0.0.1") {
        certificate.trust();
        std::vector<std::string> options = certificate.options();
        // All nodes here come from the one loopback address, so the limit has to lie above the
        // 5000 of idleNodes.
        options.insert(options.end(), {"--max-per-address", "10000"});
        relay.emplace(computer, "127.0.0.1", options);
    }

    double residentMegabytes() {
        double pages = 0;
        // The second field of statm is the resident size in pages; the first is read into the same
        // variable and overwritten. With pages of 4096 bytes, 25,000 of them are 102.4 MB.
        std::ifstream(fmt::format("/proc/{}/statm", relay->process().id())) >> pages >> pages;
        return pages * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
    }

    NetworkNamespace computer;
    // The thread stays in that network as long as this is held, so a LocalRelay must be made
    // before the nodes that are to reach it.
    Base::Hold visit = computer.enter();
    RelayCertificate certificate;
    // Optional because it can start only once the constructor has the certificate's options.
    std::optional<TestRelay> relay;
};

/// Packets of QUIC's size from one node to another, as fast as they arrive. Both nodes share this one thread.
void throughput(benchmark::State& state) {
    LocalRelay local;
    Reactor reactor;
    const TlsContext tls = TlsContext::forNode();
    RawNode sender(reactor, local.relay->url(), tls);
    RawNode receiver(reactor, local.relay->url(), tls);
    sender.logIn();
    receiver.logIn();

    const Base::Bytes packet(1200);
    std::size_t sentBytes = 0;
    for (auto _ : state) {
        const Time start = Clock::now();
        (void)runUntil(reactor, [&] {
            // Keeps about 200,000 bytes under way: 167 packets at first, then one for each that
            // arrives. More would only fill queues, less could leave the relay idle.
            for (; sentBytes - receiver.receivedBytes < 200'000; sentBytes += packet.size()) {
                sender.sendTo(receiver, packet);
            }
            return secondsSince(start) >= 5;
        });
        // receivedBytes is never set back, so the rate holds for a single iteration.
        state.counters["Mbit/s"] = static_cast<double>(receiver.receivedBytes) * 8 / 1e6 / secondsSince(start);
    }
}
BENCHMARK(throughput)->Iterations(1)->Unit(benchmark::kSecond);

void idleNodes(benchmark::State& state) {
    // Each node needs a descriptor here and another in the relay. The limit is raised before the
    // relay starts because a child process inherits it.
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = descriptors.rlim_max;
    setrlimit(RLIMIT_NOFILE, &descriptors);

    LocalRelay local;
    Reactor reactor;
    const TlsContext tls = TlsContext::forNode();
    // A list never moves its elements, so a node keeps its address while thousands more are added.
    std::list<RawNode> nodes;
    for (auto _ : state) {
        while (std::ssize(nodes) < state.range(0)) {
            nodes.emplace_back(reactor, local.relay->url(), tls).logIn();
        }
        // Longer than either end bears silence, so that only pings keep the nodes there.
        Timer end(reactor, [&] { reactor.stop(); });
        end.setAfter(95s);
        reactor.run();
        state.counters["resident_MB"] = local.residentMegabytes();
        // Fewer than were asked for means that some connections closed during the wait, and the
        // memory figure then covers fewer nodes.
        state.counters["nodes"] = static_cast<double>(
            std::count_if(nodes.begin(), nodes.end(), [](const RawNode& node) { return !node.isClosed; }));
    }
}
BENCHMARK(idleNodes)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

/// The longest that each move between the relay and a punched path takes, of five, in seconds.
void pathChanges(benchmark::State& state) {
    Base::EventLoop loop;
    const TestInternet internet;
    const Endpoint host = bindOn(internet.hostsHome.computer, {internet.relay->url()});
    await(loop, host.online());
    // The caller's wait is an argument, so it is over before the time is taken here. A counter
    // starts at 0 and keeps the largest value: 0.8, 1.2 and 0.9 leave 1.2.
    const auto measure = [&](const char* name, Time start, bool hasHappened) {
        if (!hasHappened) {
            state.SkipWithError(name);
        }
        state.counters[name] = std::max<double>(state.counters[name], secondsSince(start));
    };

    for (auto _ : state) {
        const Endpoint viewer = bindOn(internet.viewersHome.computer, {internet.relay->url()});
        const Time dialled = Clock::now();
        const Session session = openSession(loop, viewer, host);
        VideoFeed video(loop, session, 15);
        // The host must have selected a path of that kind, and the video must then flow too; a
        // selected path alone is not enough.
        const auto flowsOver = [&](bool PathSnapshot::* kind) {
            return loop.runUntil([&] { return selectedPath(session.host).*kind; }) && video.flows();
        };
        measure("dial_to_direct", dialled, flowsOver(&PathSnapshot::isIp));

        const Time cutAt = Clock::now();
        Base::Hold cut = internet.cutDirectPath();
        measure("cut_to_relay", cutAt, flowsOver(&PathSnapshot::isRelay));

        // Lets the session settle on the relay before the direct path returns.
        await(loop, Base::sleepFor(3s));
        const Time mendedAt = Clock::now();
        cut.release();
        measure("mended_to_direct", mendedAt, flowsOver(&PathSnapshot::isIp));
    }
}
BENCHMARK(pathChanges)->Iterations(5)->Unit(benchmark::kSecond);

} // namespace
