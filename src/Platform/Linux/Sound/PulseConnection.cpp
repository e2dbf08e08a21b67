#include "Platform/Linux/Sound/PulseConnection.h"

#include "Base/Log.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "audio"};

constexpr auto retryInterval = 1s;

// How long after one of the link and the witness has heard of a change of the default the other may take to hear of
// it too. Each PipeWire link learns of the change on its own, and a loaded server may take its time.
constexpr auto hearingGrace = 2s;

// PipeWire leaves deaf every link that is made in an unlucky moment, two made together alike.
constexpr auto witnessDelay = 1s;

// A server that takes longer has hung, and must not take our windows with it.
constexpr std::chrono::microseconds answerTimeout = 3s;

// How soon a move that the server does not tell of is noticed: until then, a stream that went back onto our sink is
// heard twice.
constexpr std::chrono::microseconds watchInterval = 200ms;

std::string text(const char* optional) {
    return optional != nullptr ? optional : "";
}

void storeSuccess(pa_context*, int success, void* result) {
    *static_cast<bool*>(result) = success != 0;
}

void storeHasIndex(pa_context*, std::uint32_t index, void* result) {
    *static_cast<bool*>(result) = index != PA_INVALID_INDEX;
}

void storeServer(pa_context*, const pa_server_info* info, void* data) {
    if (info != nullptr) {
        auto& state = *static_cast<PulseState*>(data);
        state.defaultSink = text(info->default_sink_name);
        // Not a server that only speaks its protocol, and names itself after it.
        state.tellsOfEveryMove = text(info->server_name) == "pulseaudio";
    }
}

void storeSink(pa_context*, const pa_sink_info* info, int, void* state) {
    if (info != nullptr) {
        static_cast<PulseState*>(state)->sinks.push_back(
            {info->index, text(info->name), info->mute != 0, info->monitor_source, info->owner_module});
    }
}

void storeModule(pa_context*, const pa_module_info* info, int, void* state) {
    if (info != nullptr) {
        static_cast<PulseState*>(state)->modules.push_back({info->index, text(info->name), text(info->argument)});
    }
}

void storeStream(pa_context*, const pa_sink_input_info* info, int, void* state) {
    if (info != nullptr) {
        static_cast<PulseState*>(state)->streams.push_back({info->index, info->sink, info->client, info->owner_module});
    }
}

void storeRecorder(pa_context*, const pa_source_output_info* info, int, void* state) {
    if (info != nullptr) {
        static_cast<PulseState*>(state)->recorders.push_back({info->source, info->owner_module});
    }
}

bool isOfTheDefault(pa_subscription_event_type_t event) {
    return (event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SERVER;
}

void release(pa_context*& context) {
    if (context != nullptr) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(std::exchange(context, nullptr));
    }
}

/// A stream reports its moves so; PipeWire tells of a stream that moves onto a sink only as a change of that sink,
/// which also reports every move of its volume.
bool isOfInterest(pa_subscription_event_type_t event) {
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    return facility == PA_SUBSCRIPTION_EVENT_SERVER || facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT ||
           facility == PA_SUBSCRIPTION_EVENT_SINK ||
           (event & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE;
}

} // namespace

const PulseState::Sink* PulseState::sink(std::string_view name) const {
    const auto found = std::ranges::find(sinks, name, &Sink::name);
    return found == sinks.end() ? nullptr : &*found;
}

PulseConnection::PulseConnection(Base::Executor& main, std::string address, std::function<void()> onChange)
    : main_(main), address_(std::move(address)), onChange_(std::move(onChange)), loop_(pa_threaded_mainloop_new()) {
    if (loop_ == nullptr) {
        throw std::bad_alloc();
    }
    pa_threaded_mainloop_set_name(loop_, "wimbra.audio");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        return; // Without its thread this stays a connection to nothing.
    }
    connect();

    const std::lock_guard guard(*this);
    if (context_ != nullptr) {
        waitUntil([this] { return context() != nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
    }
}

PulseConnection::~PulseConnection() {
    pa_threaded_mainloop_stop(loop_);
    disconnect();
    pa_threaded_mainloop_free(loop_);
}

std::optional<PulseState> PulseConnection::query() {
    PulseState state;
    const bool isComplete =
        perform([&](pa_context* context) { return pa_context_get_server_info(context, storeServer, &state); }) &&
        perform([&](pa_context* context) { return pa_context_get_sink_info_list(context, storeSink, &state); }) &&
        perform([&](pa_context* context) { return pa_context_get_module_info_list(context, storeModule, &state); }) &&
        perform(
            [&](pa_context* context) { return pa_context_get_sink_input_info_list(context, storeStream, &state); }) &&
        perform([&](pa_context* context) {
            return pa_context_get_source_output_info_list(context, storeRecorder, &state);
        });
    if (isComplete) {
        const std::lock_guard guard(*this);
        state.ownClient = context_ != nullptr ? pa_context_get_index(context_) : PA_INVALID_INDEX;
    }
    return isComplete ? std::optional(std::move(state)) : std::nullopt;
}

bool PulseConnection::setDefaultSink(const std::string& sink) {
    {
        const std::lock_guard guard(*this);
        if (unconfirmedDefault_ == sink) {
            return true;
        }
        // The server may tell of the change before it answers the request.
        unconfirmedDefault_ = sink;
    }
    bool isDone = false;
    perform(
        [&](pa_context* context) { return pa_context_set_default_sink(context, sink.c_str(), storeSuccess, &isDone); });
    if (!isDone) {
        const std::lock_guard guard(*this);
        unconfirmedDefault_.reset();
    }
    return isDone;
}

bool PulseConnection::setMuted(const std::string& sink, bool muted) {
    bool isDone = false;
    perform([&](pa_context* context) {
        return pa_context_set_sink_mute_by_name(context, sink.c_str(), muted, storeSuccess, &isDone);
    });
    return isDone;
}

bool PulseConnection::loadModule(const char* name, const std::string& arguments) {
    bool isDone = false;
    perform([&](pa_context* context) {
        return pa_context_load_module(context, name, arguments.c_str(), storeHasIndex, &isDone);
    });
    return isDone;
}

bool PulseConnection::unloadModule(std::uint32_t index) {
    bool isDone = false;
    perform([&](pa_context* context) { return pa_context_unload_module(context, index, storeSuccess, &isDone); });
    return isDone;
}

void PulseConnection::lock() {
    pa_threaded_mainloop_lock(loop_);
}

void PulseConnection::unlock() {
    pa_threaded_mainloop_unlock(loop_);
}

pa_context* PulseConnection::context() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY ? context_ : nullptr;
}

void PulseConnection::watchStreams(bool isWatched, const PulseState& setUp) {
    if (!isWatched || setUp.tellsOfEveryMove || context() == nullptr) {
        stopWatching();
        return;
    }
    // Not what the last look found: a stream that was away when the recordings were set up, and is back when looked
    // at, would look unmoved.
    placed_.clear();
    for (const PulseState::Stream& stream : setUp.streams) {
        placed_.emplace_back(stream.index, stream.sink);
    }
    std::ranges::sort(placed_);
    if (watch_ != nullptr) {
        return;
    }
    const auto onTime = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        static_cast<PulseConnection*>(self)->lookAtStreams();
    };
    watch_ = pa_context_rttime_new(context_, pa_rtclock_now() + watchInterval.count(), onTime, this);
}

void PulseConnection::setBusy(bool isBusy) {
    isBusy_ = isBusy;
    // A witness that is made only now wakes the sound thread only when it may be woken, and is seldom made in the
    // same moment as the link.
    if (isBusy_ && witness_ == nullptr && !witnessDue_) {
        witnessDue_ = main_.postAfter(witnessDelay, [this] { witnessIfBusy(); });
    }
    if (isBusy_ && isCheckOwed_ && !hearingCheck_) {
        hearingCheck_ = main_.postAfter(0s, [this] { checkHearing(); });
    }
}

void PulseConnection::hear(bool& hasHeard) {
    hasHeard = true;
    if (!hearingCheck_) {
        hearingCheck_ = main_.postAfter(hearingGrace, [this] { checkHearing(); });
    }
}

void PulseConnection::checkHearing() {
    {
        const std::lock_guard guard(*this);
        hearingCheck_.dismiss();
        // Asking wakes the sound thread, and a new link wakes it many times.
        isCheckOwed_ = !isBusy_;
        if (isCheckOwed_) {
            return;
        }
    }
    const auto ours = defaultSinkOf(false);
    const auto witnessed = defaultSinkOf(true);
    if (const std::lock_guard guard(*this);
        ours && (witness_ == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(witness_)))) {
        connectWitness(); // The link is made anew as it breaks; not so the witness.
    }
    if (!ours || !witnessed) {
        return;
    }
    {
        const std::lock_guard guard(*this);
        const bool hasHeard = std::exchange(hasHeard_, false);
        const bool witnessHasHeard = std::exchange(witnessHasHeard_, false);
        if (*ours == *witnessed) {
            if (witnessHasHeard && !hasHeard) {
                announceChange(); // untold, and so not yet taken in
            }
            return;
        }
        if (hasHeard == witnessHasHeard) {
            // Both have heard, and one has yet to hear of a later change. Neither hears more of this one.
            if (hasHeard) {
                hearingCheck_ = main_.postAfter(hearingGrace, [this] { checkHearing(); });
            }
            return;
        }
        if (hasHeard) {
            logger.warning("The sound server's second link heard nothing of a change of the default output, and is "
                           "made anew");
            connectWitness();
            return;
        }
    }
    logger.warning("The sound server told nothing of a change of its default output, {} where the default is {}, and "
                   "is asked anew",
                   *ours, *witnessed);
    connect();
}

std::optional<std::string> PulseConnection::defaultSinkOf(bool isWitness) {
    PulseState state;
    return perform([&](pa_context* context) { return pa_context_get_server_info(context, storeServer, &state); },
                   isWitness)
               ? std::optional(std::move(state.defaultSink))
               : std::nullopt;
}

void PulseConnection::lookAtStreams() {
    pa_context_rttime_restart(context_, watch_, pa_rtclock_now() + watchInterval.count());
    if ((look_ != nullptr && pa_operation_get_state(look_) == PA_OPERATION_RUNNING) || context() == nullptr) {
        return;
    }
    const auto onStream = [](pa_context*, const pa_sink_input_info* info, int isLast, void* data) {
        auto& self = *static_cast<PulseConnection*>(data);
        if (info != nullptr) {
            self.placing_.emplace_back(info->index, info->sink);
            return;
        }
        std::ranges::sort(self.placing_);
        // The recordings are then set up anew, and the next look compares with that.
        if (isLast > 0 && self.placed_ != self.placing_) {
            self.announceChange();
        }
        self.placing_.clear();
    };
    if (look_ != nullptr) {
        pa_operation_unref(look_);
    }
    look_ = pa_context_get_sink_input_info_list(context_, onStream, this);
}

void PulseConnection::stopWatching() {
    if (watch_ != nullptr) {
        pa_threaded_mainloop_get_api(loop_)->time_free(std::exchange(watch_, nullptr));
    }
    // A look that answers after the watch has ended, or after a new one has begun, would be compared with what it
    // never saw.
    if (look_ != nullptr) {
        pa_operation_cancel(look_);
        pa_operation_unref(std::exchange(look_, nullptr));
    }
    placed_.clear();
    placing_.clear();
}

void PulseConnection::connect() {
    const std::lock_guard guard(*this);
    disconnect();
    ++generation_;
    unconfirmedDefault_.reset();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Cavuno");
    if (context_ == nullptr) {
        return;
    }
    const auto onState = [](pa_context*, void* self) { static_cast<PulseConnection*>(self)->stateChanged(); };
    const auto onEvent = [](pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* data) {
        auto& self = *static_cast<PulseConnection*>(data);
        if (isOfTheDefault(event)) {
            self.unconfirmedDefault_.reset();
            self.hear(self.hasHeard_);
        }
        if (isOfInterest(event)) {
            self.announceChange();
        }
    };
    pa_context_set_state_callback(context_, onState, this);
    pa_context_set_subscribe_callback(context_, onEvent, this);
    // A failure reaches the state callback. Starting a server is the desktop's business, not ours.
    pa_context_connect(context_, address_.empty() ? nullptr : address_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
    if (isBusy_) {
        witnessDue_ = main_.postAfter(witnessDelay, [this] { witnessIfBusy(); });
    }
}

void PulseConnection::witnessIfBusy() {
    const std::lock_guard guard(*this);
    witnessDue_.dismiss();
    if (isBusy_) {
        connectWitness();
    }
}

void PulseConnection::connectWitness() {
    const std::lock_guard guard(*this);
    witnessDue_.release();
    release(witness_);
    hasHeard_ = false;
    witnessHasHeard_ = false;
    witness_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Cavuno");
    if (witness_ == nullptr) {
        return;
    }
    const auto onState = [](pa_context* witness, void* data) {
        if (pa_context_get_state(witness) == PA_CONTEXT_READY) {
            const Base::CHandle<pa_operation, pa_operation_unref> subscription(
                pa_context_subscribe(witness, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
            // What it sees first may be a change that the link has not heard of.
            auto& self = *static_cast<PulseConnection*>(data);
            self.hear(self.witnessHasHeard_);
        }
    };
    const auto onEvent = [](pa_context*, pa_subscription_event_type_t event, std::uint32_t, void* data) {
        auto& self = *static_cast<PulseConnection*>(data);
        if (isOfTheDefault(event)) {
            self.hear(self.witnessHasHeard_);
        }
    };
    pa_context_set_state_callback(witness_, onState, this);
    pa_context_set_subscribe_callback(witness_, onEvent, this);
    pa_context_connect(witness_, address_.empty() ? nullptr : address_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void PulseConnection::disconnect() {
    stopWatching();
    // Called as this is destroyed too: a witness due later would be made on what is gone.
    witnessDue_.release();
    release(witness_);
    release(context_);
}

void PulseConnection::stateChanged() {
    const pa_context_state_t state = pa_context_get_state(context_);
    if (state == PA_CONTEXT_READY) {
        constexpr auto events = PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_MODULE;
        const Base::CHandle<pa_operation, pa_operation_unref> subscription(
            pa_context_subscribe(context_, static_cast<pa_subscription_mask_t>(events), nullptr, nullptr));
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        retry_ = main_.postAfter(retryInterval, [this] { connect(); });
    }
    if (const bool isReady = state == PA_CONTEXT_READY; isReady != std::exchange(wasReady_, isReady)) {
        announceChange();
    }
    pa_threaded_mainloop_signal(loop_, 0);
}

void PulseConnection::announceChange() {
    if (announcement_) {
        return;
    }
    announcement_ = main_.postAfter(0s, [this] {
        {
            const std::lock_guard guard(*this);
            announcement_.dismiss();
        }
        onChange_();
    });
}

bool PulseConnection::perform(const std::function<pa_operation*(pa_context*)>& request, bool isWitness) {
    const std::lock_guard guard(*this);
    pa_context* const context = isWitness ? witness_ : context_;
    const bool isReady = isWitness ? witness_ != nullptr && pa_context_get_state(witness_) == PA_CONTEXT_READY
                                   : this->context() != nullptr;
    const Base::CHandle<pa_operation, pa_operation_unref> operation(isReady ? request(context) : nullptr);
    if (!operation) {
        return false;
    }
    const auto wake = [](pa_operation*, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    };
    pa_operation_set_state_callback(operation.get(), wake, loop_);
    if (!waitUntil([&] { return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING; })) {
        // This cancels the request, and spares later ones the wait until the server takes a new connection.
        pa_context_disconnect(context);
    }
    return pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
}

bool PulseConnection::waitUntil(const std::function<bool()>& condition) {
    struct Alarm {
        pa_threaded_mainloop* loop;
        bool hasRung = false;
    } alarm{loop_};
    const auto ring = [](pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
        auto& alarm = *static_cast<Alarm*>(data);
        alarm.hasRung = true;
        pa_threaded_mainloop_signal(alarm.loop, 0);
    };
    pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + answerTimeout.count(), ring, &alarm);
    while (!condition() && !alarm.hasRung) {
        pa_threaded_mainloop_wait(loop_);
    }
    pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    return condition();
}

} // namespace Platform
