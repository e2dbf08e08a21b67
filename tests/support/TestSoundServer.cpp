#include "support/TestSoundServer.h"

#include "support/Await.h"

#include <fmt/core.h>

#include <cmath>
#include <complex>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace Testing {
namespace {

constexpr double toneAmplitude = 0.5;

double phaseAt(std::size_t sample, double hertz) {
    return 2 * std::numbers::pi * hertz * static_cast<double>(sample) / Platform::soundSampleRate;
}

std::string deviceArguments(const std::string& name) {
    return fmt::format("sink_name={} format=float32le rate=48000 channels=2 norewinds=1", name);
}

/// A client in this process would otherwise read the user's cookie, or make one in the user's home.
void usePrivateCookie() {
    static const TemporaryFolder folder;
    [[maybe_unused]] static const int once = setenv("PULSE_COOKIE", (folder / "cookie").c_str(), 1);
}

} // namespace

Platform::PlanarSamples tone(double hertz, std::size_t length, std::size_t first) {
    std::vector<float> samples(length);
    for (std::size_t index = 0; index < length; ++index) {
        samples[index] = static_cast<float>(toneAmplitude * std::sin(phaseAt(first + index, hertz)));
    }
    return {samples, samples};
}

double toneLevel(std::span<const float> samples, double hertz) {
    std::complex<double> sum;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        sum += static_cast<double>(samples[index]) * std::polar(1.0, phaseAt(index, hertz));
    }
    return samples.empty() ? 0 : 2 * std::abs(sum) / static_cast<double>(samples.size());
}

TestSoundServer::TestSoundServer() {
    usePrivateCookie();
    start();
}

std::string TestSoundServer::address() const {
    return "unix:" + (folder_ / "socket").string();
}

Environment TestSoundServer::environment() const {
    return {{"PULSE_SERVER", address()}, {"PULSE_COOKIE", folder_ / "cookie"}};
}

void TestSoundServer::kill() {
    process_->signal(SIGKILL);
    process_->wait();
    process_.reset();
}

void TestSoundServer::start(const std::vector<std::string>& options) {
    const std::string home = folder_.path();
    Command command{
        .arguments = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                      "--high-priority=no", "--log-target=stderr", "--log-level=info", "--disable-shm=yes",
                      // A desktop's policies, which decide where streams go.
                      "--load=module-stream-restore", "--load=module-suspend-on-idle",
                      "--load=module-null-sink " + deviceArguments(speakers),
                      fmt::format("--load=module-native-protocol-unix socket={}/socket auth-anonymous=1", home)},
        .environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home}, {"XDG_RUNTIME_DIR", home}},
    };
    command.arguments.insert(command.arguments.end(), options.begin(), options.end());
    process_ = std::make_unique<Process>(command);
    process_->waitForOutput("Daemon startup complete");
}

std::string TestSoundServer::control(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"env", "LC_ALL=C", "pactl"});
    std::string output = run({.arguments = std::move(arguments), .environment = environment()});
    if (output.ends_with('\n')) {
        output.pop_back();
    }
    return output;
}

std::string TestSoundServer::addSink(const std::string& name) const {
    return control({"load-module", "module-null-sink", deviceArguments(name)});
}

bool TestSoundServer::isMuted(const std::string& sink) const {
    return control({"get-sink-mute", sink}) == "Mute: yes";
}

std::unique_ptr<Process> TestSoundServer::playTone(double hertz) const {
    // One second holds a whole number of periods of a whole frequency, so it repeats without a click.
    const std::vector<float> second = tone(hertz, Platform::soundSampleRate).front();
    const Base::Path file = folder_ / fmt::format("{}.raw", hertz);
    writeText(file, {reinterpret_cast<const char*>(second.data()), second.size() * sizeof(float)});
    constexpr auto script = R"(for second in $(seq 120); do cat "$1" || break; done |
                               pacat --raw --format=float32ne --rate=48000 --channels=1 --latency-msec=200)";
    return std::make_unique<Process>(
        Command{.arguments = {"sh", "-c", script, "sh", file}, .environment = environment()});
}

std::vector<float> TestSoundServer::listen(const std::string& sink, Base::Duration length) const {
    const Process recorder({
        .arguments = {"parec", "--device=" + sink + ".monitor", "--raw", "--format=float32ne", "--rate=48000",
                      "--channels=1", "--latency-msec=20"},
        .environment = environment(),
    });
    std::vector<float> samples(static_cast<std::size_t>(length * Platform::soundSampleRate / 1s));
    const std::size_t size = samples.size() * sizeof(float);
    if (!eventually([&] { return recorder.output().size() >= size; }, length + 20s)) {
        throw std::runtime_error("nothing could be recorded: " + recorder.errors());
    }
    std::memcpy(samples.data(), recorder.output().data(), size);
    return samples;
}

bool TestSoundServer::isPlaying(double hertz, const std::string& sink) const {
    return toneLevel(listen(sink), hertz) > toneAmplitude / 2;
}

} // namespace Testing
