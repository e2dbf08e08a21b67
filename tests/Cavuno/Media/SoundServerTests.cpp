// Capture, mute and playback together, against real sound servers.

#include "Base/Json.h"
#include "Cavuno/Media/AudioEncoder.h"
#include "Cavuno/Media/AudioPlayer.h"
#include "Cavuno/Media/MacOutputMute.h"
#include "Platform/Linux/Files/FileUserDefaults.h"
#include "Platform/Linux/Sound/OpusCodec.h"
#include "Platform/Linux/Sound/PulseSound.h"
#include "WimbraKit/Protocol/WimbraProtocol.h"
#include "support/Await.h"
#include "support/CapturedLog.h"
#include "support/FakeUserDefaults.h"
#include "support/TestSoundServer.h"

#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace Cavuno {
namespace {

using Testing::TestSoundServer;
using Kind = TestSoundServer::Kind;

constexpr double hostTone = 500;
constexpr double otherTone = 700;
/// That of `Testing::tone`.
constexpr double toneAmplitude = 0.5;

/// The sound parts of one running application.
struct Application {
    Application(Base::Executor& main, Platform::UserDefaults& defaults, const std::string& server)
        : sound(main, defaults, server), mute(sound, defaults), player(sound, codec, main) {
        mute.restore();
    }

    /// Captures, and sends the sound straight to `viewer` if there is one.
    void share(Application* viewer = nullptr) {
        capture = sound.start([this, viewer](const Platform::PlanarSamples& chunk) {
            const std::uint64_t now = WimbraKit::wallClockMicros();
            longestWait = std::max(longestWait.load(), lastChunkMicros != 0 ? now - lastChunkMicros : 0);
            lastChunkMicros = now;
            for (WimbraKit::Messages::Any& message : encoder.encode(chunk, now)) {
                auto& frame = std::get<WimbraKit::Messages::AudioFrame>(message);
                // The clock follows a slip by a little at a time, far less than this.
                constexpr std::uint64_t frameMicros = 20'000;
                constexpr std::uint64_t leeway = 1'000;
                overlaps += lastPtsMicros != 0 && frame.header.ptsMicros + leeway < lastPtsMicros + frameMicros ? 1 : 0;
                lastPtsMicros = frame.header.ptsMicros;
                if (viewer != nullptr) {
                    viewer->player.enqueue(std::move(frame));
                }
            }
            ++chunks;
            hasCapturedSound = hasCapturedSound || std::ranges::max(chunk[0]) > 0.01;
            const std::lock_guard lock(recentMutex);
            recent.insert(recent.end(), chunk[0].begin(), chunk[0].end());
            recent.erase(recent.begin(), recent.end() - std::min<std::ptrdiff_t>(std::ssize(recent), recentLength));
        });
    }

    /// How loud `hertz` is in the last tenth of a second captured.
    [[nodiscard]] double capturedLevel(double hertz) {
        const std::lock_guard lock(recentMutex);
        return Testing::toneLevel(recent, hertz);
    }

    Platform::OpusCodec codec;
    Platform::PulseSound sound;
    MacOutputMute mute;
    AudioPlayer player;
    AudioEncoder encoder{codec};
    std::atomic<int> chunks = 0;
    std::atomic<bool> hasCapturedSound = false;
    /// Frames whose time lies less than a frame after that of the one before, and the longest wait for a chunk.
    std::atomic<int> overlaps = 0;
    std::atomic<std::uint64_t> longestWait = 0;
    std::uint64_t lastChunkMicros = 0;
    std::uint64_t lastPtsMicros = 0;
    std::unique_ptr<Platform::SoundStream> capture;
    static constexpr std::ptrdiff_t recentLength = Platform::soundSampleRate / 10;
    std::mutex recentMutex;
    std::vector<float> recent;
};

/// Two applications on two computers, with sound servers of one kind.
class SoundServerRig : public testing::Test {
protected:
    explicit SoundServerRig(Kind kind) : hostServer(kind) {}

    void TearDown() override {
        if (host) {
            host->capture.reset(); // it feeds the viewer
        }
    }

    void startHost() { host.emplace(main, hostDefaults, hostServer.address()); }

    void startHostAndViewer() {
        startHost();
        viewerServer.emplace(hostServer.kind());
        viewer.emplace(main, viewerDefaults, viewerServer->address());
        host->share(&*viewer);
    }

    [[nodiscard]] bool eventually(const std::function<bool()>& condition) {
        return Testing::eventually([&] {
            main.runOnce();
            return condition();
        });
    }

    [[nodiscard]] bool eventuallyPlays(const TestSoundServer& server, const std::string& sink = "speakers") {
        return eventually([&] { return server.isPlaying(hostTone, sink); });
    }

    [[nodiscard]] bool hostFallsSilent(const std::string& sink = "speakers") {
        return eventually([&] { return std::ranges::max(hostServer.listen(sink)) == 0; });
    }

    /// The streams that record sound on the host's server.
    [[nodiscard]] int recordings() const {
        int found = 0;
        for (const auto& stream : Base::Json::parse(hostServer.control({"--format=json", "list", "source-outputs"}))) {
            found += stream["properties"].value("media.name", "") == "Shared sound" ? 1 : 0;
        }
        return found;
    }

    [[nodiscard]] bool isDiverted() const { return hostServer.defaultSink() == "cavuno_capture"; }

    /// Where a server's streams play, and what its sinks and default are, for a failure to tell.
    [[nodiscard]] static std::string layout(const TestSoundServer& server) {
        return fmt::format("default {}\nsinks:\n{}\nstreams:\n{}\nrecordings:\n{}\n", server.defaultSink(),
                           server.control({"list", "short", "sinks"}), server.control({"list", "short", "sink-inputs"}),
                           server.control({"list", "short", "source-outputs"}));
    }

    void expectNothingLeft(const std::string& defaultSink, const Platform::UserDefaults& defaults) const {
        EXPECT_EQ(hostServer.defaultSink(), defaultSink);
        EXPECT_EQ(hostServer.control({"list", "short", "modules"}).find("cavuno_capture"), std::string::npos);
        EXPECT_FALSE(defaults.value("soundDiversionRestore"));
        EXPECT_FALSE(defaults.value("outputMuteLedger"));
    }

    void stopSharingAndExpect(const std::string& defaultSink) {
        host->capture.reset();
        host->mute.restore();
        expectNothingLeft(defaultSink, hostDefaults);
        EXPECT_FALSE(hostServer.isMuted(defaultSink));
    }

    Base::EventLoop main;
    TestSoundServer hostServer;
    std::optional<TestSoundServer> viewerServer;
    Testing::FakeUserDefaults hostDefaults;
    Testing::FakeUserDefaults viewerDefaults;
    std::optional<Application> host;
    std::optional<Application> viewer;
};

/// The same on both kinds of server.
class SoundServerTest : public SoundServerRig, public testing::WithParamInterface<Kind> {
protected:
    SoundServerTest() : SoundServerRig(GetParam()) {}
};

std::string nameOfServer(const testing::TestParamInfo<Kind>& info) {
    return Testing::nameOf(info.param);
}

TEST_P(SoundServerTest, TheViewerHearsATonePlayedOnTheHostWhileTheHostIsSilent) {
    const auto tone = hostServer.playTone(hostTone);
    ASSERT_TRUE(eventuallyPlays(hostServer));
    startHostAndViewer();
    EXPECT_TRUE(eventuallyPlays(*viewerServer));
    EXPECT_TRUE(eventuallyPlays(hostServer));

    host->mute.muteDefaultOutput();
    EXPECT_TRUE(hostFallsSilent());
    viewer->player.stop(); // what is heard next was captured after the mute
    EXPECT_TRUE(eventuallyPlays(*viewerServer));

    stopSharingAndExpect("speakers");
    EXPECT_TRUE(eventuallyPlays(hostServer));
}

TEST_P(SoundServerTest, ApplicationsKeptOnADeviceAreHeardAtTheViewerAndStayOnIt) {
    // One on another device, and one on the speakers that the server keeps there when they are no longer the default.
    hostServer.addSink("headset");
    const auto elsewhere = hostServer.playTone(hostTone, "headset", "elsewhere");
    hostServer.control({"set-default-sink", "headset"});
    const auto onTheSpeakers = hostServer.playTone(otherTone, "speakers", "onTheSpeakers");
    hostServer.control({"set-default-sink", "speakers"});

    startHostAndViewer();
    host->mute.muteDefaultOutput();
    EXPECT_TRUE(eventually([&] { return viewerServer->isPlaying(hostTone) && viewerServer->isPlaying(otherTone); }));
    EXPECT_TRUE(hostServer.isPlaying(hostTone, "headset"));
    EXPECT_EQ(hostServer.sinkOf("onTheSpeakers"), "speakers");

    stopSharingAndExpect("speakers");
    EXPECT_EQ(hostServer.sinkOf("elsewhere"), "headset");
    EXPECT_TRUE(eventuallyPlays(hostServer, "headset"));
    EXPECT_TRUE(eventually([&] { return hostServer.isPlaying(otherTone); }));
}

TEST_P(SoundServerTest, AnApplicationMovedDuringTheCaptureIsHeardOnceWhereverItPlays) {
    hostServer.addSink("headset");
    const auto tone = hostServer.playTone(hostTone, "headset", "moving");
    startHost();
    host->share();
    host->mute.muteDefaultOutput();
    // The muted speakers, the capture sink, and another device; each time the only recording is the right one.
    for (const std::string& sink : {"speakers", "cavuno_capture", "headset"}) {
        hostServer.move("moving", sink);
        const int expected = sink == "cavuno_capture" ? 1 : 2;
        EXPECT_TRUE(eventually([&] { return recordings() == expected && host->capturedLevel(hostTone) > 0.4; }))
            << sink << ": " << recordings() << " recordings\n"
            << hostServer.control({"list", "short", "sink-inputs"}) << "\n"
            << hostServer.control({"list", "short", "source-outputs"}) << "\n"
            << hostServer.control({"list", "short", "sinks"});
        (void)main.runUntil([] { return false; }, 500ms);
        EXPECT_NEAR(host->capturedLevel(hostTone), toneAmplitude, 0.05) << sink;
    }
    host->capture.reset();
    host->mute.restore();
}

// Each move between the capture sink and two devices, in every direction: the tone is soon captured at its own level,
// never twice for as long as it stays, and the viewer hears it so.
TEST_P(SoundServerTest, AnApplicationMovedToAndFroIsHeardOnceAfterEveryMove) {
    constexpr int rounds = 4;
    // Every way between the three, once a round.
    const std::vector<std::string> route = {"speakers", "headset",  "cavuno_capture",
                                            "headset",  "speakers", "cavuno_capture"};
    // Long enough that a moment's dropout, when the viewer's output runs dry on a busy computer, leaves the tone at
    // its level through most of it.
    constexpr auto listening = 200ms;
    hostServer.addSink("headset");
    startHostAndViewer();
    host->mute.muteDefaultOutput();
    const auto tone = hostServer.playTone(hostTone, "cavuno_capture", "moving");
    ASSERT_TRUE(eventuallyPlays(*viewerServer));
    // Each server mixes the two channels into the one listened to in its own way.
    const double once = Testing::heardLevel(viewerServer->listen("speakers", listening), hostTone);

    struct Levels {
        double lowest = 1;
        double highest = 0;
        double viewerLowest = 1;
        double viewerHighest = 0;
    };
    std::map<std::string, Levels> byMove;
    int stalls = 0;
    std::string from = "cavuno_capture";
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& sink : route) {
            const std::string move = from + " -> " + sink;
            hostServer.move("moving", sink);
            const int expected = sink == "cavuno_capture" ? 1 : 2;
            const auto isHeardOnce = [&] {
                main.runOnce();
                const double level = host->capturedLevel(hostTone);
                return recordings() == expected && level > 0.4 && level < 0.6;
            };
            // Not just once some later change of the server's has brought the capture up to date.
            ASSERT_TRUE(Testing::eventually(isHeardOnce, 2s))
                << "round " << round << ", " << move << ": " << recordings() << " recordings, level "
                << host->capturedLevel(hostTone) << "\n"
                << hostServer.control({"list", "short", "sink-inputs"}) << "\n"
                << hostServer.control({"list", "short", "source-outputs"});
            Levels& levels = byMove[move];
            for (int look = 0; look < 10; ++look) {
                (void)main.runUntil([] { return false; }, 100ms);
                const double level = host->capturedLevel(hostTone);
                levels.lowest = std::min(levels.lowest, level);
                levels.highest = std::max(levels.highest, level);
                // Not below: a stream's own recording begins a moment after it has left our sink, which may still
                // lie ahead of the capture here.
                EXPECT_LT(level, toneAmplitude + 0.1) << "round " << round << ", " << move << ", look " << look;
            }
            EXPECT_EQ(recordings(), expected) << "round " << round << ", " << move;
            // While the viewer tells that it could not play, because its output or its buffer ran dry, the computer
            // had stopped it for a while, and what is heard then is that stall, not how loud the tone is. A computer
            // busy enough to stall it at every look for a second is told as such.
            double heard = 0;
            std::int64_t ranDry = 0;
            std::int64_t rebuffered = 0;
            for (int attempt = 0; attempt < 5; ++attempt) {
                const std::int64_t rebuffers = viewer->player.takeStats().buffer.rebuffers;
                heard = Testing::heardLevel(viewerServer->listen("speakers", listening), hostTone);
                const AudioPlayer::Stats stats = viewer->player.takeStats();
                ranDry = stats.underruns;
                rebuffered = stats.buffer.rebuffers - rebuffers;
                if (ranDry == 0 && rebuffered == 0) {
                    break;
                }
                ++stalls;
            }
            levels.viewerLowest = std::min(levels.viewerLowest, heard);
            levels.viewerHighest = std::max(levels.viewerHighest, heard);
            EXPECT_NEAR(heard, once, 0.15) << "round " << round << ", " << move << ": the viewer's output ran dry "
                                           << ranDry << " times meanwhile and its buffer " << rebuffered << " times";
            from = sink;
        }
    }
    for (const auto& [move, levels] : byMove) {
        std::cout << fmt::format("{:34} captured {:.3f}..{:.3f}, viewer {:.3f}..{:.3f}\n", move, levels.lowest,
                                 levels.highest, levels.viewerLowest, levels.viewerHighest);
    }
    std::cout << stalls << " times the viewer could not play while it was listened to\n";
    host->capture.reset();
    host->mute.restore();
}

// A move away and straight back, each quicker than the look at the streams: the capture may have set up a recording of
// the stream while it was away, and PipeWire tells of no move back onto the capture sink.
TEST_P(SoundServerTest, AnApplicationMovedAwayAndStraightBackIsHeardOnce) {
    constexpr int rounds = 10;
    startHost();
    host->share();
    host->mute.muteDefaultOutput();
    const auto tone = hostServer.playTone(hostTone, "cavuno_capture", "moving");
    ASSERT_TRUE(eventually([&] { return recordings() == 1 && host->capturedLevel(hostTone) > 0.4; }));
    std::string stream;
    for (const auto& found : Base::Json::parse(hostServer.control({"--format=json", "list", "sink-inputs"}))) {
        if (found["properties"].value("application.name", "") == "moving") {
            stream = std::to_string(found["index"].get<int>());
        }
    }
    ASSERT_FALSE(stream.empty());

    int backOnTheCapture = 0;
    for (int round = 0; round < rounds; ++round) {
        hostServer.control({"move-sink-input", stream, "speakers"});
        // The capture takes in what the server told of the move meanwhile, as it would on a computer that is not
        // kept waiting by a test.
        (void)main.runUntil([] { return false; }, 5ms * round);
        hostServer.control({"move-sink-input", stream, "cavuno_capture"});
        // WirePlumber may carry out the first move after the second: wherever it stays, it is heard once.
        const auto isHeardOnce = [&] {
            const double level = host->capturedLevel(hostTone);
            return recordings() == (hostServer.sinkOf("moving") == "cavuno_capture" ? 1 : 2) && level > 0.4 &&
                   level < 0.6;
        };
        EXPECT_TRUE(Testing::eventually(
            [&] {
                main.runOnce();
                return isHeardOnce();
            },
            2s))
            << "round " << round << ": " << recordings() << " recordings, level " << host->capturedLevel(hostTone)
            << " on " << hostServer.sinkOf("moving").value_or("nothing");
        (void)main.runUntil([] { return false; }, 500ms);
        EXPECT_TRUE(isHeardOnce()) << "round " << round << ": " << recordings() << " recordings, level "
                                   << host->capturedLevel(hostTone);
        backOnTheCapture += hostServer.sinkOf("moving") == "cavuno_capture" ? 1 : 0;
    }
    std::cout << backOnTheCapture << " of " << rounds << " rounds ended on the capture sink\n";
    host->capture.reset();
    host->mute.restore();
}

// A server busy elsewhere holds back what it records and then hands it all over at once: PipeWire's whenever a
// recording at a low rate begins, as a volume control's level meters make them; PulseAudio's when it is kept waiting.
// Given times as though it had just been played, that sound overlapped what came before, and the viewer dropped it and
// more. Only a gap is left, and every application, on the capture sink or on a device of its own, is heard after it.
TEST_P(SoundServerTest, SoundThatTheServerHeldBackGivesNoFramesThatOverlapAndEveryApplicationIsHeardAfterIt) {
    hostServer.addSink("headset");
    startHostAndViewer();
    host->mute.muteDefaultOutput();
    const auto onTheCapture = hostServer.playTone(hostTone, "cavuno_capture", "captured");
    const auto elsewhere = hostServer.playTone(otherTone, "headset", "elsewhere");
    const auto isWhole = [&] {
        return std::ranges::all_of(std::array{hostTone, otherTone}, [&](double hertz) {
            const double level = host->capturedLevel(hertz);
            return level > 0.45 && level < 0.55;
        });
    };
    ASSERT_TRUE(eventually(isWhole));

    for (int round = 0; round < 4; ++round) {
        // Not what came before, such as a wait of this process's own.
        (void)main.runUntil([] { return false; }, 300ms);
        host->overlaps = 0;
        host->longestWait = 0;
        if (hostServer.kind() == Kind::pipeWire) {
            const Testing::Process meter({
                .arguments = {"parec", "--device=headset.monitor", "--rate=25", "--channels=1", "--format=float32le"},
                .environment = hostServer.environment(),
            });
            (void)main.runUntil([] { return false; }, 1s);
        } else {
            hostServer.signal(SIGSTOP);
            std::this_thread::sleep_for(500ms);
            hostServer.signal(SIGCONT);
        }
        // Soon after it plays on, everything is heard at its level again. PipeWire's server goes on holding back
        // for a while after the meter has gone, up to 0.2 s more on a loaded computer.
        EXPECT_TRUE(Testing::eventually(
            [&] {
                main.runOnce();
                return isWhole();
            },
            700ms))
            << "round " << round << ": " << host->capturedLevel(hostTone) << ", " << host->capturedLevel(otherTone);
        std::cout << fmt::format("round {}: held back for {} ms, {} frames overlap\n", round, host->longestWait / 1000,
                                 host->overlaps.load());
        // What the server held back gives none. A sound thread kept from running while it takes the backlog in may
        // hand some of it on, and the clock then moves back once, over one frame: the viewer takes that for jitter.
        EXPECT_LE(host->overlaps, 1) << "round " << round;
    }
    host->capture.reset();
    host->mute.restore();
}

/// How often the threads of that name have woken, all told.
int wakeUps(std::string_view threadName) {
    int total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != threadName) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::stoi(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// The product takes no processor time when it shares nothing: the streams are looked at only while capturing.
TEST_P(SoundServerTest, TheSoundThreadSleepsOnceTheCaptureStops) {
    hostServer.addSink("headset");
    const auto tone = hostServer.playTone(hostTone, "headset", "elsewhere");
    startHost();
    const auto wokenIn = [&](Base::Duration length) {
        (void)main.runUntil([] { return false; }, 500ms); // What the change itself sets off.
        const int before = wakeUps("wimbra.audio");
        (void)main.runUntil([] { return false; }, length);
        return wakeUps("wimbra.audio") - before;
    };
    EXPECT_LE(wokenIn(2s), 2) << "before the capture";

    host->share();
    ASSERT_TRUE(eventually([&] { return host->capturedLevel(hostTone) > 0.4; }));
    host->capture.reset();
    EXPECT_TRUE(eventually([&] { return recordings() == 0; }));
    expectNothingLeft("speakers", hostDefaults);
    EXPECT_LE(wokenIn(2s), 2) << "after the capture";
}

// Sound that a module carries on to another device reaches it through the module: it must not be captured twice.
TEST_P(SoundServerTest, AnApplicationOnADeviceThatPlaysOnThroughAnotherIsHeardOnce) {
    struct Chain {
        std::vector<std::string> module;
        std::string device;
        /// Besides the monitor of the capture sink: the application's own stream, unless the module brings it there.
        int recordings;
    };
    const std::vector<Chain> chains = {
        {{"module-loopback", "source=effects.monitor", "sink=speakers", "latency_msec=30"}, "effects", 2},
        {{"module-remap-sink", "sink_name=remapped", "master=speakers"}, "remapped", 2},
        {{"module-loopback", "source=effects.monitor", "latency_msec=30"}, "effects", 1}, // onto the default
    };
    hostServer.addSink("effects");
    startHost();
    host->share();
    host->mute.muteDefaultOutput();
    for (const Chain& chain : chains) {
        std::vector<std::string> load = {"load-module"};
        load.insert(load.end(), chain.module.begin(), chain.module.end());
        const std::string module = hostServer.control(load);
        const auto tone = hostServer.playTone(hostTone, chain.device, "chained");
        EXPECT_TRUE(eventually([&] { return recordings() == chain.recordings && host->capturedLevel(hostTone) > 0.4; }))
            << fmt::format("{}: {} recordings", fmt::join(chain.module, " "), recordings());
        (void)main.runUntil([] { return false; }, 500ms);
        EXPECT_NEAR(host->capturedLevel(hostTone), toneAmplitude, 0.05)
            << fmt::format("{}", fmt::join(chain.module, " "));
        hostServer.control({"unload-module", module});
    }
    host->capture.reset();
    host->mute.restore();
}

// A server may remember our sink and streams, but under the same names each time.
TEST_P(SoundServerTest, SessionsDoNotFillTheServersMemory) {
    hostServer.addSink("headset");
    const auto follower = hostServer.playTone(hostTone);
    // Not the same tone: the two are mixed in an arbitrary phase, and could cancel out.
    const auto elsewhere = hostServer.playTone(otherTone, "headset", "elsewhere");
    startHost();
    std::string afterOne;
    for (int session = 0; session < 10; ++session) {
        host->share();
        host->mute.muteDefaultOutput();
        ASSERT_TRUE(eventually([&] { return host->hasCapturedSound.load(); }))
            << "session " << session << ": " << recordings() << " recordings, " << host->chunks << " chunks\n"
            << hostServer.control({"list", "short", "sink-inputs"}) << "\n"
            << hostServer.control({"list", "short", "source-outputs"}) << "\n"
            << hostServer.control({"list", "short", "sinks"});
        stopSharingAndExpect("speakers");
        host->hasCapturedSound = false;
        // It writes its memory a moment after each change.
        std::this_thread::sleep_for(1500ms);
        if (session == 0) {
            afterOne = hostServer.memoryText();
        }
    }
    EXPECT_EQ(hostServer.memoryText(), afterOne);
    EXPECT_EQ(hostServer.sinkOf("elsewhere"), "headset");
}

TEST_P(SoundServerTest, OurOwnPlaybackIsNotCaptured) {
    startHostAndViewer();
    const auto tone = hostServer.playTone(hostTone);
    ASSERT_TRUE(eventuallyPlays(*viewerServer));

    viewer->share();
    viewer->player.stop(); // a stream opened during the capture must keep out of it as well
    ASSERT_TRUE(eventually([&] { return viewer->chunks > 100; }));
    EXPECT_TRUE(eventuallyPlays(*viewerServer));
    EXPECT_FALSE(viewer->hasCapturedSound);
}

TEST_P(SoundServerTest, BothSidesFollowTheUsersChoiceOfOutput) {
    startHostAndViewer();
    const auto tone = hostServer.playTone(hostTone);
    hostServer.addSink("headset");
    viewerServer->addSink("headset");
    host->mute.muteDefaultOutput();
    ASSERT_TRUE(eventuallyPlays(*viewerServer));

    hostServer.control({"set-default-sink", "headset"});
    viewerServer->control({"set-default-sink", "headset"});
    EXPECT_TRUE(eventually([&] { return isDiverted() && hostServer.isMuted("headset") && !hostServer.isMuted(); }))
        << "host: " << layout(hostServer);
    EXPECT_TRUE(eventuallyPlays(*viewerServer, "headset"))
        << "captured level " << host->capturedLevel(hostTone) << "\nhost: " << layout(hostServer)
        << "viewer: " << layout(*viewerServer);

    host->mute.restore();
    EXPECT_TRUE(eventuallyPlays(hostServer, "headset"));
    EXPECT_TRUE(hostFallsSilent("speakers"));
    stopSharingAndExpect("headset");
}

TEST_P(SoundServerTest, AConnectionToldNothingOfChangesOfTheDefaultTakesThemInOnceBusy) {
    int changes = 0;
    Platform::PulseConnection connection(main, hostServer.address(), [&] { ++changes; });
    hostServer.addSink("headset");
    ASSERT_TRUE(eventually([&] { return connection.query().value_or(Platform::PulseState{}).sink("headset"); }));
    {
        // As PipeWire has been seen to leave a connection: it goes on answering, and tells of no change of the default.
        const std::lock_guard guard(connection);
        ASSERT_NE(connection.context(), nullptr);
        const Base::CHandle<pa_operation, pa_operation_unref> deafen(
            pa_context_subscribe(connection.context(), PA_SUBSCRIPTION_MASK_NULL, nullptr, nullptr));
    }
    ASSERT_TRUE(connection.setDefaultSink("headset"));
    hostServer.control({"set-default-sink", "speakers"});
    // As the diversion does while the link has yet to take in the user's choice.
    EXPECT_TRUE(connection.setDefaultSink("headset"));
    EXPECT_EQ(hostServer.defaultSink(), "speakers") << "the user's choice was undone";

    // Nothing is asked meanwhile of a sound thread that is meant to sleep: not when the witness has heard, nor once
    // the link has had the time to hear as well.
    (void)main.runUntil([] { return false; }, 500ms); // what was told before the link was deafened
    changes = 0;
    (void)main.runUntil([] { return false; }, 3s);
    EXPECT_EQ(changes, 0);
    const unsigned generation = connection.generation();
    {
        const std::lock_guard guard(connection);
        connection.setBusy(true);
    }
    EXPECT_TRUE(eventually([&] { return changes > 0; }));
    EXPECT_EQ(connection.generation(), generation) << "a link that answers truly was made anew";
    changes = 0;
    hostServer.control({"set-default-sink", "headset"});
    EXPECT_TRUE(eventually([&] { return changes > 0; }));
    EXPECT_EQ(connection.query().value_or(Platform::PulseState{}).defaultSink, "headset");
}

TEST_P(SoundServerTest, AConnectionDestroyedWhileBusyLeavesNothingToRunAfterIt) {
    {
        Platform::PulseConnection connection(main, hostServer.address(), [] {});
        const std::lock_guard guard(connection);
        connection.setBusy(true);
    }
    // A second after it became busy, its witness would have been made.
    (void)main.runUntil([] { return false; }, 1500ms);
}

TEST_P(SoundServerTest, SoundMovesOffAnUnpluggedDeviceAndBackOntoIt) {
    const std::string plug = hostServer.addSink("headset");
    hostServer.control({"set-default-sink", "headset"});
    startHost();
    host->share();
    const auto tone = hostServer.playTone(hostTone);
    ASSERT_TRUE(eventuallyPlays(hostServer, "headset"));

    hostServer.control({"unload-module", plug});
    EXPECT_TRUE(eventuallyPlays(hostServer, "speakers"));
    hostServer.addSink("headset");
    EXPECT_TRUE(eventuallyPlays(hostServer, "headset"));
    stopSharingAndExpect("headset");
}

TEST_P(SoundServerTest, CaptureMuteAndPlaybackComeBackAfterTheServersRestart) {
    startHostAndViewer();
    host->mute.muteDefaultOutput();
    ASSERT_TRUE(eventually([&] { return viewer->player.takeStats().played > 0; }));

    hostServer.kill();
    viewerServer->kill();
    EXPECT_TRUE(eventually([&] { return !host->sound.isAvailable(); }));
    hostServer.start();
    viewerServer->start();
    const auto tone = hostServer.playTone(hostTone);
    EXPECT_TRUE(eventuallyPlays(*viewerServer));
    EXPECT_TRUE(hostServer.isMuted());
    stopSharingAndExpect("speakers");
}

TEST_P(SoundServerTest, WithoutAServerNothingFailsAndCaptureBeginsWhenOneAppears) {
    hostServer.kill();
    const Testing::CapturedLog log;
    startHost();
    host->share();
    host->mute.muteDefaultOutput();
    host->mute.restore();
    for (std::uint32_t sequence = 0; sequence < 10; ++sequence) {
        host->player.enqueue({{sequence}, {}});
    }
    EXPECT_FALSE(host->sound.isAvailable());
    EXPECT_EQ(log.text(), "The default output can't be muted\nAudio engine: no sound server is running\n");

    hostServer.start();
    EXPECT_TRUE(eventually([&] { return host->chunks > 0; }));
    EXPECT_TRUE(host->sound.isAvailable());
}

TEST_P(SoundServerTest, AHungServerIsGivenUpAndTidiedWhenItWakes) {
    startHost();
    host->share();
    host->mute.muteDefaultOutput();

    hostServer.signal(SIGSTOP);
    host->capture.reset();
    host->mute.restore();
    hostServer.signal(SIGCONT);
    EXPECT_TRUE(eventually([&] { return !hostServer.isMuted(); }));
    expectNothingLeft("speakers", hostDefaults);
}

/// Only PulseAudio can be told to refuse.
class PulseAudioSoundServerTest : public SoundServerRig {
protected:
    PulseAudioSoundServerTest() : SoundServerRig(Kind::pulseAudio) {}
};

TEST_F(PulseAudioSoundServerTest, ARefusedCaptureLeavesTheSpeakersAlone) {
    hostServer.kill();
    hostServer.start({"--disallow-module-loading"});
    startHost();
    host->share();
    EXPECT_FALSE(host->sound.isAvailable());
    expectNothingLeft("speakers", hostDefaults);
}

/// The parameters are the kind of server and whether the user had muted the device already.
class KilledHost : public SoundServerRig, public testing::WithParamInterface<std::tuple<Kind, bool>> {
protected:
    KilledHost() : SoundServerRig(std::get<Kind>(GetParam())) {}

    [[nodiscard]] bool wasMuted() const { return std::get<bool>(GetParam()); }

    /// Whether this is the copy of the test that `killWhileMuting` runs. It shares and mutes until it is killed.
    bool isVictim() {
        const char* server = std::getenv(victimServer);
        if (server == nullptr) {
            return false;
        }
        hostServer.kill(); // this copy has no use for a server of its own
        Platform::FileUserDefaults defaults({.configuration = std::getenv(victimConfiguration)});
        Application victim(main, defaults, server);
        victim.share();
        victim.mute.muteDefaultOutput();
        (void)main.runUntil([] { return false; }, 60s);
        return true;
    }

    /// Runs a copy of the test with its user's settings in `home`, and kills it once it has muted `sink`.
    void killWhileMuting(const Testing::TemporaryFolder& home, const std::string& sink) {
        hostServer.control({"set-default-sink", sink});
        hostServer.control({"set-sink-mute", sink, wasMuted() ? "1" : "0"});
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        Testing::Process victim({
            .arguments = {"/proc/self/exe", fmt::format("--gtest_filter={}.{}", test->test_suite_name(), test->name())},
            .environment = {{victimServer, hostServer.address()},
                            {victimConfiguration, home.folders().configuration},
                            {"TMPDIR", home.path()},
                            {"HOME", home.path()}},
        });
        ASSERT_TRUE(eventually(
            [&] { return Platform::FileUserDefaults(home.folders()).value("outputMuteLedger").has_value(); }));
        ASSERT_TRUE(eventually([&] { return hostServer.isMuted(sink); }));
        victim.signal(SIGKILL);
        ASSERT_EQ(victim.wait(), 128 + SIGKILL);
        ASSERT_TRUE(isDiverted());
    }

    static constexpr const char* victimServer = "CAVUNO_VICTIM_SERVER";
    static constexpr const char* victimConfiguration = "CAVUNO_VICTIM_CONFIGURATION";
};

TEST_P(KilledHost, TheNextStartGivesBackTheMuteAndTheDefaultSink) {
    if (isVictim()) {
        return;
    }
    hostServer.addSink("headset");
    hostServer.control({"set-default-sink", "headset"});
    const auto pinned = hostServer.playTone(hostTone, "speakers", "pinned");
    const Testing::TemporaryFolder home;
    killWhileMuting(home, "headset");

    Platform::FileUserDefaults defaults(home.folders());
    const Application nextRun(main, defaults, hostServer.address());
    EXPECT_EQ(hostServer.isMuted("headset"), wasMuted());
    expectNothingLeft("headset", defaults);
    EXPECT_EQ(hostServer.sinkOf("pinned"), "speakers");
    EXPECT_TRUE(eventuallyPlays(hostServer, "speakers"));
}

// A new login starts the server again, which remembers the mute, and may start it after the login item.
TEST_P(KilledHost, AStartBeforeTheServerGivesBackTheMuteOnceTheServerIsUp) {
    if (isVictim()) {
        return;
    }
    const Testing::TemporaryFolder home;
    killWhileMuting(home, "speakers");
    std::this_thread::sleep_for(1500ms); // the server writes its memory a moment after a change
    hostServer.kill();

    Platform::FileUserDefaults defaults(home.folders());
    const Application nextRun(main, defaults, hostServer.address());
    hostServer.start();
    EXPECT_TRUE(
        eventually([&] { return !defaults.value("soundDiversionRestore") && !defaults.value("outputMuteLedger"); }));
    EXPECT_EQ(hostServer.isMuted("speakers"), wasMuted());
    expectNothingLeft("speakers", defaults);
}

/// A host on a disk that takes no more writes, killed while it shares.
class KilledHostOnAFullDisk : public SoundServerRig, public testing::WithParamInterface<Kind> {
protected:
    KilledHostOnAFullDisk() : SoundServerRig(GetParam()) {}

    /// Whether this is the copy of the test that shares until it is killed. It writes to `shared` whether the capture
    /// says it is available.
    bool isVictim() {
        const char* server = std::getenv(victimServer);
        if (server == nullptr) {
            return false;
        }
        hostServer.kill();
        Testing::FakeUserDefaults defaults;
        defaults.failure = "No space left on device";
        Application victim(main, defaults, server);
        victim.share();
        Testing::writeText(Base::Path(std::getenv("HOME")) / "shared",
                           victim.sound.isAvailable() ? "available" : "unavailable");
        (void)main.runUntil([] { return false; }, 60s);
        return true;
    }

    static constexpr const char* victimServer = "CAVUNO_VICTIM_SERVER";
};

TEST_P(KilledHostOnAFullDisk, LeavesTheDefaultSinkAndTheModulesAsTheyWere) {
    if (isVictim()) {
        return;
    }
    const Testing::TemporaryFolder home;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    Testing::Process victim({
        .arguments = {"/proc/self/exe", fmt::format("--gtest_filter={}.{}", test->test_suite_name(), test->name())},
        .environment = {{victimServer, hostServer.address()}, {"TMPDIR", home.path()}, {"HOME", home.path()}},
    });
    ASSERT_TRUE(eventually([&] { return !Testing::readText(home / "shared").empty(); }));
    victim.signal(SIGKILL);
    ASSERT_EQ(victim.wait(), 128 + SIGKILL);
    EXPECT_EQ(Testing::readText(home / "shared"), "unavailable");
    EXPECT_NE((victim.output() + victim.errors()).find("cannot be stored: No space left on device"), std::string::npos);

    // Nothing could be stored, so the next run knows of nothing to undo.
    const Application nextRun(main, hostDefaults, hostServer.address());
    expectNothingLeft("speakers", hostDefaults);
    const auto tone = hostServer.playTone(hostTone);
    EXPECT_TRUE(eventuallyPlays(hostServer));
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerTest, testing::Values(Kind::pulseAudio, Kind::pipeWire), nameOfServer);
INSTANTIATE_TEST_SUITE_P(Servers, KilledHost,
                         testing::Combine(testing::Values(Kind::pulseAudio, Kind::pipeWire), testing::Bool()),
                         [](const testing::TestParamInfo<KilledHost::ParamType>& info) {
                             return Testing::nameOf(std::get<Kind>(info.param)) +
                                    (std::get<bool>(info.param) ? "WasMuted" : "WasNot");
                         });
INSTANTIATE_TEST_SUITE_P(Servers, KilledHostOnAFullDisk, testing::Values(Kind::pulseAudio, Kind::pipeWire),
                         nameOfServer);

} // namespace
} // namespace Cavuno
