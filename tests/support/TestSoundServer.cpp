/*
 * Runs PulseAudio or PipeWire as child processes whose settings, sockets and state lie in one
 * temporary folder, and drives them with the PulseAudio command line tools. Tests play a sine into
 * a sink, record that sink's monitor and measure how strongly the frequency is present. The state
 * folder and the address outlast a kill, so a test can kill the server, start it again and see
 * what it remembered. The process list is filled in a fixed order, on which signalling relies.
 */
#include "support/TestSoundServer.h"

#include "Base/Json.h"
#include "support/Await.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <thread>

namespace Testing {
namespace {

// Shared by `tone`, which plays at this amplitude, and `isPlaying`, which takes half of it as its
// threshold.
constexpr double toneAmplitude = 0.5;

// In radians: at 48 kHz, sample 1 of a 12000 Hz tone is a quarter turn, pi / 2.
double phaseAt(std::size_t sample, double hertz) {
    return 2 * std::numbers::pi * hertz * static_cast<double>(sample) / Platform::soundSampleRate;
}

// A PipeWire sink's monitor otherwise carries its sound before its volume and mute, which the user does not hear.
constexpr std::string_view heardInMonitor = "monitor.channel-volumes=true";

std::string deviceArguments(const std::string& name) {
    return fmt::format("sink_name={} format=float32le rate=48000 channels=2 norewinds=1 sink_properties={}", name,
                       heardInMonitor);
}

/// A client in this process would otherwise read the user's cookie, or make one in the user's home.
void usePrivateCookie() {
    // Static, so that the folder is there for as long as the variable points into it. It has to be
    // declared before `once`, whose initialiser uses it and runs a single time however often the
    // function is called.
    static const TemporaryFolder folder;
    [[maybe_unused]] static const int once = setenv("PULSE_COOKIE", (folder / "cookie").c_str(), 1);
}

/// A private copy of the configuration that `program` was installed with, with the tests' own files over it: nothing
/// that the computer's administrator added, nor any of its devices.
void configure(const Base::Path& folder, const std::string& program) {
    const Base::Path installed = Base::Path("/usr/share") / program;
    const Base::Path copy = folder / program;
    std::filesystem::create_directories(copy);
    // Directories are made anew and only files are linked, so that the copy below can add files in
    // subfolders without touching the installed ones. The iterator gives a directory before its
    // content, so the parent of a target already exists.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installed)) {
        const Base::Path target = copy / entry.path().lexically_relative(installed);
        if (entry.is_directory()) {
            std::filesystem::create_directory(target);
        } else {
            std::filesystem::create_symlink(entry.path(), target);
        }
    }
    // No overwrite option is given, so a file of the tests' own must not have the name of an
    // installed one in the same folder: the copy would throw.
    std::filesystem::copy(Base::Path(CAVUNO_SOUND_CONFIGURATION) / program, copy,
                          std::filesystem::copy_options::recursive);
}

} // namespace

// Counting from `first` keeps the phase running across calls: 480 samples from 0 and then 480 from
// 480 join without a jump.
Platform::PlanarSamples tone(double hertz, std::size_t length, std::size_t first) {
    std::vector<float> samples(length);
    for (std::size_t index = 0; index < length; ++index) {
        samples[index] = static_cast<float>(toneAmplitude * std::sin(phaseAt(first + index, hertz)));
    }
    return {samples, samples};
}

// Correlates the samples with a turning unit vector. Over whole periods, a sine of amplitude A
// adds up to a vector of length A * n / 2, hence the factor 2: amplitude 0.5 over 4800 samples
// sums to 1200, and 2 * 1200 / 4800 is 0.5 again. Taking the length of the vector makes the result
// independent of where in its period the sound begins. No samples give 0.
double toneLevel(std::span<const float> samples, double hertz) {
    std::complex<double> sum;
    for (std::size_t index = 0; index < samples.size(); ++index) {
        sum += static_cast<double>(samples[index]) * std::polar(1.0, phaseAt(index, hertz));
    }
    return samples.empty() ? 0 : 2 * std::abs(sum) / static_cast<double>(samples.size());
}

double heardLevel(std::span<const float> samples, double hertz) {
    // 48000 / 50 is 960 samples, or 20 ms, which holds whole periods of any multiple of 50 Hz. A
    // rest at the end shorter than this is left out.
    constexpr std::size_t pieceLength = Platform::soundSampleRate / 50;
    std::vector<double> levels;
    for (std::size_t first = 0; first + pieceLength <= samples.size(); first += pieceLength) {
        levels.push_back(toneLevel(samples.subspan(first, pieceLength), hertz));
    }
    // Sound shorter than one piece is measured as a whole; this also keeps `*middle` from reading
    // an empty vector.
    if (levels.empty()) {
        return toneLevel(samples, hertz);
    }
    const auto middle = levels.begin() + std::ssize(levels) / 2;
    // Only the element at `middle` has to be in its sorted place. Of the levels 0.5, 0.1, 0.5 and
    // 0.5 it is the one at index 2, so 0.5: the one disturbed piece does not count.
    std::ranges::nth_element(levels, middle);
    return *middle;
}

TestSoundServer::Kind TestSoundServer::installedKind() {
    const auto isInstalled = [](const char* program) {
        return std::system(fmt::format("command -v {} >/dev/null", program).c_str()) == 0;
    };
    // All three are needed because `startPipeWire` launches all three. PulseAudio is the answer
    // otherwise, without a check that it is installed.
    return isInstalled("pipewire") && isInstalled("wireplumber") && isInstalled("pipewire-pulse") ? Kind::pipeWire
                                                                                                  : Kind::pulseAudio;
}

TestSoundServer::TestSoundServer(Kind kind) : kind_(kind) {
    usePrivateCookie();
    if (kind_ == Kind::pipeWire) {
        bus_.emplace(); // WirePlumber will not run without a session bus
        // Copied once, at construction; later calls of `start` use the same copies.
        configure(folder_.path(), "pipewire");
        configure(folder_.path(), "wireplumber");
    }
    start();
}

std::string TestSoundServer::address() const {
    // pipewire-pulse puts its socket at pulse/native below XDG_RUNTIME_DIR, which is this folder,
    // while PulseAudio is told its socket's path in `startPulseAudio`. The paths there and here
    // have to agree.
    return "unix:" + (kind_ == Kind::pipeWire ? folder_ / "pulse/native" : folder_ / "socket").string();
}

Environment TestSoundServer::environment() const {
    return {{"PULSE_SERVER", address()}, {"PULSE_COOKIE", folder_ / "cookie"}};
}

std::string TestSoundServer::memoryText() const {
    std::string text;
    // The server may not have written anything yet, and iterating over a missing folder would
    // throw.
    if (std::filesystem::exists(memory())) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(memory())) {
            if (entry.is_regular_file()) {
                text += fmt::format("{}:\n{}\n", entry.path().lexically_relative(memory()).string(), readText(entry));
            }
        }
    }
    return text;
}

void TestSoundServer::kill() {
    // SIGKILL cannot be caught, so the processes get no chance to save on their way out. Waiting
    // makes sure that they are gone before a new server uses the same folder.
    for (const auto& process : processes_) {
        process->signal(SIGKILL);
        process->wait();
    }
    // `startPipeWire` looks at the whole list for a process that has quit, so a dead one left here
    // would make the next start fail.
    processes_.clear();
}

// Adds processes without ending earlier ones, so a restart needs `kill` first.
void TestSoundServer::start(const std::vector<std::string>& options) {
    if (kind_ == Kind::pipeWire) {
        startPipeWire();
    } else {
        startPulseAudio(options);
    }
}

void TestSoundServer::signal(int number) {
    // There has to be a started server, as the list is empty after `kill`.
    processes_.back()->signal(number);
}

// With `-n` the daemon skips its default startup script, so it is these modules, and what
// `options` adds, that shape it.
void TestSoundServer::startPulseAudio(const std::vector<std::string>& options) {
    const std::string home = folder_.path();
    Command command{
        .arguments = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                      "--high-priority=no", "--log-target=stderr", "--log-level=info", "--disable-shm=yes",
                      // A desktop's policies, which decide where streams go.
                      "--load=module-device-restore", "--load=module-stream-restore", "--load=module-suspend-on-idle",
                      "--load=module-null-sink " + deviceArguments(speakers),
                      fmt::format("--load=module-native-protocol-unix socket={}/socket auth-anonymous=1", home)},
        // PulseAudio keeps its memory in its configuration folder.
        .environment = {{"HOME", home}, {"XDG_CONFIG_HOME", memory()}, {"XDG_RUNTIME_DIR", home}},
    };
    command.arguments.insert(command.arguments.end(), options.begin(), options.end());
    processes_.push_back(std::make_unique<Process>(command));
    processes_.back()->waitForOutput("Daemon startup complete");
}

void TestSoundServer::startPipeWire() {
    const std::string home = folder_.path();
    // `bus_` is filled only for `Kind::pipeWire`, the one kind for which `start` comes here.
    Environment environment = bus_->environment();
    environment.merge(Environment{{"HOME", home},
                                  {"XDG_RUNTIME_DIR", home},
                                  {"XDG_CONFIG_HOME", folder_ / "config"},
                                  {"XDG_STATE_HOME", memory()},
                                  {"XDG_DATA_HOME", folder_ / "data"},
                                  {"PIPEWIRE_CONFIG_DIR", folder_ / "pipewire"},
                                  {"WIREPLUMBER_CONFIG_DIR", folder_ / "wireplumber"},
                                  {"WIREPLUMBER_DATA_DIR", folder_ / "wireplumber"},
                                  // Nor are the computer's own services asked, such as for realtime priority.
                                  {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder_ / "no-system-bus").string()},
                                  {"PIPEWIRE_LOG_SYSTEMD", "false"}});
    // A server that was killed leaves its socket, which would pass for the new one's before that listens, and
    // WirePlumber would give up.
    std::filesystem::remove(folder_ / "pipewire-0");
    // PipeWire goes first because the other two are its clients and need its socket.
    processes_.push_back(std::make_unique<Process>(Command{{"pipewire"}, environment}));
    if (!eventually([&] { return std::filesystem::exists(folder_ / "pipewire-0"); }, 20s)) {
        throw std::runtime_error("PipeWire did not come up: " + processes_.back()->errors());
    }
    processes_.push_back(std::make_unique<Process>(Command{{"wireplumber"}, environment}));
    // Has to stay the last one added: `signal` picks the process by its position.
    processes_.push_back(std::make_unique<Process>(Command{{"pipewire-pulse"}, environment}));
    // Any of the three quitting ends the wait at once instead of after 20 seconds.
    const auto hasQuit = [&] {
        return std::ranges::any_of(processes_, [](const auto& process) { return !process->isRunning(); });
    };
    // The speakers are the default once WirePlumber has seen them.
    const auto isReady = [&] {
        try {
            // pactl fails while pipewire-pulse does not answer yet; that counts as not ready
            // rather than as an error.
            return defaultSink() == speakers;
        } catch (const std::exception&) {
            return false;
        }
    };
    // The wait also succeeds when a process has quit, so that is asked again to tell the two
    // outcomes apart.
    if (!eventually([&] { return hasQuit() || isReady(); }, 20s) || hasQuit()) {
        std::string errors;
        for (const auto& process : processes_) {
            errors += process->errors();
        }
        throw std::runtime_error("PipeWire did not come up with its speakers: " + errors);
    }
}

std::string TestSoundServer::control(std::vector<std::string> arguments) const {
    // The C locale keeps pactl's words untranslated; `isMuted` compares them literally.
    arguments.insert(arguments.begin(), {"env", "LC_ALL=C", "pactl"});
    std::string output = run({.arguments = std::move(arguments), .environment = environment()});
    if (output.ends_with('\n')) {
        output.pop_back();
    }
    return output;
}

std::string TestSoundServer::addSink(const std::string& name) const {
    // pactl prints the index of the module that it loaded, which becomes the result.
    return control({"load-module", "module-null-sink", deviceArguments(name)});
}

bool TestSoundServer::isMuted(const std::string& sink) const {
    return control({"get-sink-mute", sink}) == "Mute: yes";
}

std::unique_ptr<Process> TestSoundServer::playTone(double hertz, const std::string& sink,
                                                   const std::string& name) const {
    // One second holds a whole number of periods of a whole frequency, so it repeats without a click.
    const std::vector<float> second = tone(hertz, Platform::soundSampleRate).front();
    // Named by frequency alone, as players of the same frequency need the same samples.
    const Base::Path file = folder_ / fmt::format("{}.raw", hertz);
    writeText(file, {reinterpret_cast<const char*>(second.data()), second.size() * sizeof(float)});
    constexpr auto script = R"(for second in $(seq 120); do cat "$1" || break; done |
                               pacat --raw --format=float32ne --rate=48000 --channels=1 --latency-msec=200 --client-name="$2")";
    // The "sh" after the script becomes `$0`, so the file is `$1` and the name `$2`. The
    // one-second file is sent 120 times, which makes the two minutes; once pacat is gone, `cat`
    // fails and the loop ends.
    auto player = std::make_unique<Process>(
        Command{.arguments = {"sh", "-c", script, "sh", file, name}, .environment = environment()});
    // The stream starts on the default sink and can be moved only once the server lists it.
    // Without a sink, the player is returned without waiting for its stream.
    if (!sink.empty()) {
        if (!eventually([&] { return sinkOf(name).has_value(); })) {
            throw std::runtime_error("the tone did not begin to play: " + player->errors());
        }
        move(name, sink);
    }
    return player;
}

// A stream names its sink by index only, so the name is looked up in the list of sinks. Where
// several streams share the application name, the first whose sink is found decides.
std::optional<std::string> TestSoundServer::sinkOf(const std::string& name) const {
    const auto sinks = Base::Json::parse(control({"--format=json", "list", "sinks"}));
    for (const auto& stream : Base::Json::parse(control({"--format=json", "list", "sink-inputs"}))) {
        if (stream["properties"].value("application.name", "") != name) {
            continue;
        }
        for (const auto& sink : sinks) {
            if (sink["index"] == stream["sink"]) {
                return sink["name"].get<std::string>();
            }
        }
    }
    return std::nullopt;
}

void TestSoundServer::move(const std::string& name, const std::string& sink) const {
    // WirePlumber may still be placing a new stream, and place it again after the move.
    const auto isMoved = [&] {
        for (const auto& stream : Base::Json::parse(control({"--format=json", "list", "sink-inputs"}))) {
            if (stream["properties"].value("application.name", "") == name) {
                control({"move-sink-input", std::to_string(stream["index"].get<int>()), sink});
            }
        }
        // Leaves WirePlumber time to put the stream elsewhere before the check. If it did,
        // `eventually` runs the whole round again, move included.
        std::this_thread::sleep_for(100ms);
        return sinkOf(name) == sink;
    };
    if (!eventually(isMoved)) {
        throw std::runtime_error(fmt::format("{} could not be moved to {}", name, sink));
    }
}

std::vector<float> TestSoundServer::listen(const std::string& sink, Base::Duration length) const {
    const Process recorder({
        .arguments = {"parec", "--device=" + sink + ".monitor", "--raw", "--format=float32ne", "--rate=48000",
                      "--channels=1", "--latency-msec=20"},
        .environment = environment(),
    });
    // The default 100 ms gives 4800 samples, and with 4 bytes to a float the recorder has to
    // deliver 19200 bytes.
    std::vector<float> samples(static_cast<std::size_t>(length * Platform::soundSampleRate / 1s));
    const std::size_t size = samples.size() * sizeof(float);
    // The 20 seconds on top of the length allow for the recorder to connect and start.
    if (!eventually([&] { return recorder.output().size() >= size; }, length + 20s)) {
        throw std::runtime_error("nothing could be recorded: " + recorder.errors());
    }
    // The recorder may have delivered more by now; just the first `size` bytes are taken. They
    // arrive as text, so they are copied bytewise into the floats.
    std::memcpy(samples.data(), recorder.output().data(), size);
    return samples;
}

bool TestSoundServer::isPlaying(double hertz, const std::string& sink) const {
    // The full tone measures about 0.5 and silence about 0, so the limit of 0.25 lies midway.
    return toneLevel(listen(sink), hertz) > toneAmplitude / 2;
}

std::string nameOf(TestSoundServer::Kind kind) {
    return kind == TestSoundServer::Kind::pipeWire ? "PipeWire" : "PulseAudio";
}

} // namespace Testing
