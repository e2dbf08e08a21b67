#pragma once

#include "Base/Executor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct pa_context;
struct pa_operation;
struct pa_time_event;
struct pa_threaded_mainloop;

namespace Platform {

/// What a sound server holds at one moment. A sink is an output device, real or not.
struct PulseState {
    struct Sink {
        std::uint32_t index = 0;
        std::string name;
        bool isMuted = false;
        /// The source that plays what it plays.
        std::uint32_t monitor = 0;
        std::uint32_t ownerModule = 0;
    };
    /// What an application plays, on the sink of that index.
    struct Stream {
        std::uint32_t index = 0;
        std::uint32_t sink = 0;
        std::uint32_t client = 0;
        std::uint32_t ownerModule = 0;
    };
    /// What records the source of that index.
    struct Recorder {
        std::uint32_t source = 0;
        std::uint32_t ownerModule = 0;
    };
    struct Module {
        std::uint32_t index = 0;
        std::string name;
        std::string arguments;
    };

    std::string defaultSink;
    /// PulseAudio does; a server that only speaks its protocol may not.
    bool tellsOfEveryMove = false;
    std::vector<Sink> sinks;
    std::vector<Module> modules;
    std::vector<Stream> streams;
    std::vector<Recorder> recorders;
    /// The client that this connection is.
    std::uint32_t ownClient = 0;

    /// Null when there is none of that name.
    [[nodiscard]] const Sink* sink(std::string_view name) const;
};

/// The link to a PulseAudio or PipeWire server, made again whenever it breaks, and the sound thread that serves it.
/// PipeWire now and then leaves a new link deaf to changes of its default output: told of nothing, and answered with
/// the default that it had, while the same link goes on hearing of sinks and streams. A second link, that hears only
/// of the default, bears witness: when one of the two has heard of a change and the other has not, both are asked for
/// the default, and the one that answers otherwise is made anew. One whose answer agrees has merely not been told, and
/// what it has missed is announced. The witness is made once busy, and checks are made only while busy; one that falls
/// due meanwhile waits for that.
/// Main thread only, except for the lock and what it guards.
class PulseConnection {
public:
    /// An empty `address` means the user's own server. `onChange` runs on `main` after the server has come or gone, or
    /// its sinks, streams, default or modules have changed. Waits for the first attempt to connect.
    PulseConnection(Base::Executor& main, std::string address, std::function<void()> onChange);
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    ~PulseConnection();

    // These wait for the server's answer, and fail at once when there is no server. Do not hold the lock.
    // The same change of the default is not asked for again until the server has told of a change: a deaf link that
    // still saw the former default would otherwise put it back over whatever the user has chosen since.
    [[nodiscard]] std::optional<PulseState> query();
    bool setDefaultSink(const std::string& sink);
    bool setMuted(const std::string& sink, bool muted);
    bool loadModule(const char* name, const std::string& arguments);
    bool unloadModule(std::uint32_t index);

    /// Changes with every new link: the server behind it may have forgotten everything.
    [[nodiscard]] unsigned generation() const { return generation_; }

    /// Keeps the sound thread still. Needed around every use of libpulse from another thread.
    void lock();
    void unlock();

    /// Null while there is no server. Hold the lock.
    [[nodiscard]] pa_context* context() const;

    /// While watched, the streams are looked at every so often, and where one plays otherwise than in `setUp`, the
    /// state from which the recordings were set up, that is announced as the server's own events are: PipeWire tells
    /// of a stream that moves onto a sink only as a change of that sink, and of none when the sink was running already.
    /// A stream moved away and straight back then looks as it did before either move, but may have been recorded on
    /// its own while it was away. A server that tells of every move is not watched. Hold the lock; a new link is
    /// watched once this is called again.
    void watchStreams(bool isWatched, const PulseState& setUp);

    /// Busy while something is recorded or played. Hold the lock.
    void setBusy(bool isBusy);

private:
    void connect();
    void disconnect();
    void connectWitness();
    void witnessIfBusy();
    void stateChanged();
    void announceChange();
    /// A change of the default told to the link or to the witness. Hold the lock.
    void hear(bool& hasHeard);
    void checkHearing();
    [[nodiscard]] std::optional<std::string> defaultSinkOf(bool isWitness);

    /// Starts a request, on the witness or the link, and answers whether it was answered in time.
    bool perform(const std::function<pa_operation*(pa_context*)>& request, bool isWitness = false);
    bool waitUntil(const std::function<bool()>& condition);
    void lookAtStreams();
    void stopWatching();

    Base::Executor& main_;
    const std::string address_;
    const std::function<void()> onChange_;
    unsigned generation_ = 0;
    pa_threaded_mainloop* loop_;

    // Guarded by the lock.
    pa_context* context_ = nullptr;
    bool wasReady_ = false;
    Base::Hold announcement_;
    Base::Hold retry_;
    /// Our last change of the default, until the server tells of a change.
    std::optional<std::string> unconfirmedDefault_;
    pa_context* witness_ = nullptr;
    /// Whether each has heard of a change of the default since the two last agreed on it.
    bool hasHeard_ = false;
    bool witnessHasHeard_ = false;
    bool isBusy_ = false;
    bool isCheckOwed_ = false;
    /// On `main`.
    Base::Hold hearingCheck_;
    Base::Hold witnessDue_;
    pa_time_event* watch_ = nullptr;
    /// The look under way, or the last one.
    pa_operation* look_ = nullptr;
    /// Each stream's number and sink, as the recordings were set up for them, and as the look under way finds them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placed_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> placing_;
};

} // namespace Platform
