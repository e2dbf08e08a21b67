#include "Platform/Linux/Sound/PulseDiversion.h"

#include "Base/Log.h"

#include <algorithm>
#include <set>

namespace Platform {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "audio"};

constexpr std::string_view recordKey = "soundDiversionRestore";
// One name for every run, so that a server that remembers sinks by name remembers at most this one.
constexpr std::string_view sinkName = "cavuno_capture";
constexpr const char* sinkModule = "module-null-sink";
constexpr const char* loopbackModule = "module-loopback";

/// Ours, or one that an earlier version named afresh for each run.
bool isCaptureSink(std::string_view name) {
    return name == sinkName || name.starts_with(fmt::format("{}_", sinkName));
}

std::string sinkArguments(const std::string& sink) {
    // Without `norewinds` an idle null sink renders two seconds ahead, and its monitor is silent for that long.
    return fmt::format("sink_name={} format=float32le rate=48000 channels=2 norewinds=1 "
                       "sink_properties=device.description=Cavuno",
                       sink);
}

std::string loopbackArguments(const std::string& sink, const std::string& speakers) {
    // Were the server free to move its ends, it could join a microphone to the speakers, or our sink to itself.
    // The loop asks the sink for a third of its latency, and an idle sink renders in blocks of what is asked: at 60 ms
    // these are 20 ms, one sound frame, and the sound thread wakes once for each. At 40 ms it woke 75 times a second.
    // A server that remembers every stream's volume remembers the loop's under its name, which would otherwise hold the
    // server's process and module numbers: a new one for each session.
    return fmt::format(R"(source={}.monitor sink="{}" latency_msec=60 source_dont_move=true sink_dont_move=true )"
                       "sink_input_properties=media.name=Cavuno source_output_properties=media.name=Cavuno",
                       sink, speakers);
}

/// The sink whose sound a module's stream carries on to another: the way out of a sink that the module makes, or a
/// loop from a sink's monitor. Null for an application's stream, and for a loop from a microphone.
const PulseState::Sink* carriedOn(const PulseState& state, const PulseState::Stream& stream) {
    // An application's stream belongs to the module that speaks the protocol.
    constexpr auto none = static_cast<std::uint32_t>(-1);
    if (stream.client != none || stream.ownerModule == none) {
        return nullptr;
    }
    const auto found = std::ranges::find_if(state.sinks, [&](const PulseState::Sink& sink) {
        return sink.ownerModule == stream.ownerModule ||
               std::ranges::any_of(state.recorders, [&](const PulseState::Recorder& recorder) {
                   return recorder.ownerModule == stream.ownerModule && recorder.source == sink.monitor;
               });
    });
    return found == state.sinks.end() ? nullptr : &*found;
}

/// A device names itself, and must not be able to add arguments.
bool canBeQuoted(std::string_view name) {
    return name.find_first_of("\"\\") == std::string_view::npos;
}

} // namespace

PulseDiversion::PulseDiversion(PulseConnection& connection, UserDefaults& defaults)
    : connection_(connection), defaults_(defaults) {
    const auto stored = defaults_.get<std::vector<std::string>>(recordKey);
    if (stored && stored->size() == 2 && isCaptureSink(stored->front())) {
        record_ = {.sink = stored->front(), .formerDefault = stored->back()};
    }
}

void PulseDiversion::update(const PulseState& state, bool isWanted) {
    if (!isWanted) {
        refusal_.reset();
        undo(state);
        return;
    }
    const Attempt attempt{.generation = connection_.generation(), .speakers = speakers(state)};
    if (attempt == refusal_) {
        return;
    }
    refusal_.reset();
    if (!record_) {
        try {
            store({.sink = std::string(sinkName), .formerDefault = state.defaultSink});
        } catch (const std::exception& failure) {
            // After a crash, nothing else would give the user's default sink back.
            logger.error("The sound is not captured, since the way back to the default sink cannot be stored: {}",
                         failure.what());
            refusal_ = attempt;
            return;
        }
    }
    if (install(state)) {
        return;
    }
    // Half a diversion would leave the speakers dead.
    if (const auto halfDone = connection_.query()) {
        logger.error("The sound server refused to let its sound be captured");
        refusal_ = attempt;
        undo(*halfDone);
    }
}

std::optional<std::string> PulseDiversion::speakers(const PulseState& state) const {
    if (record_ && state.sink(record_->formerDefault)) {
        return record_->formerDefault;
    }
    if (state.sink(state.defaultSink) && !(record_ && isCaptureSink(state.defaultSink))) {
        return state.defaultSink;
    }
    const auto other = std::ranges::find_if_not(state.sinks, isCaptureSink, &PulseState::Sink::name);
    return other == state.sinks.end() ? std::nullopt : std::optional(other->name);
}

std::optional<std::string> PulseDiversion::monitor(const PulseState& state) const {
    return record_ && state.sink(record_->sink) ? std::optional(record_->sink + ".monitor") : std::nullopt;
}

std::vector<std::uint32_t> PulseDiversion::strays(const PulseState& state) const {
    std::vector<std::uint32_t> found;
    const PulseState::Sink* ours = record_ ? state.sink(record_->sink) : nullptr;
    if (ours == nullptr) {
        return found;
    }
    // Sinks whose sound a module carries on into ours: what plays on them is captured already.
    std::set<std::uint32_t> reachingOurs{ours->index};
    for (bool hasGrown = true; hasGrown;) {
        hasGrown = false;
        for (const auto& stream : state.streams) {
            const PulseState::Sink* fed = carriedOn(state, stream);
            hasGrown =
                (fed != nullptr && reachingOurs.contains(stream.sink) && reachingOurs.insert(fed->index).second) ||
                hasGrown;
        }
    }
    for (const auto& stream : state.streams) {
        const auto owner = std::ranges::find(state.modules, stream.ownerModule, &PulseState::Module::index);
        const bool isOurLoop = owner != state.modules.end() && owns(*owner);
        // Elsewhere, the module's stream would bring its sink's streams a second time; theirs are taken before any
        // mute of that sink.
        if (!reachingOurs.contains(stream.sink) && stream.client != state.ownClient && !isOurLoop &&
            carriedOn(state, stream) == nullptr) {
            found.push_back(stream.index);
        }
    }
    return found;
}

bool PulseDiversion::install(const PulseState& state) {
    const bool isNew = state.sink(record_->sink) == nullptr;
    // While our sink exists, a default other than it is the user's new choice; after a restart it is the server's
    // guess.
    const bool userChose = !isNew && !isCaptureSink(state.defaultSink);
    if (userChose && state.defaultSink != record_->formerDefault) {
        // Left unstored, the record still gives back a sink of the user's after a crash: the one chosen before.
        record_->formerDefault = state.defaultSink;
        defaults_.set(recordKey, std::vector{record_->sink, record_->formerDefault});
    }

    if (isNew && !connection_.loadModule(sinkModule, sinkArguments(record_->sink))) {
        return false;
    }
    if (!loopToSpeakers(state)) {
        return false;
    }
    return !(isNew || userChose) || connection_.setDefaultSink(record_->sink);
}

bool PulseDiversion::loopToSpeakers(const PulseState& state) {
    const auto target = speakers(state);
    if (target && !canBeQuoted(*target)) {
        return false;
    }
    const std::string wanted = target ? loopbackArguments(record_->sink, *target) : "";
    bool isLooped = false;
    for (const auto& module : state.modules) {
        if (module.name != loopbackModule || !owns(module)) {
            continue;
        }
        if (module.arguments == wanted) {
            isLooped = true;
        } else {
            connection_.unloadModule(module.index);
        }
    }
    return isLooped || !target || connection_.loadModule(loopbackModule, wanted);
}

void PulseDiversion::undo(const PulseState& state) {
    if (!record_) {
        return;
    }
    // Any other default is one that the user has chosen since.
    if (const auto target = speakers(state); target && state.defaultSink == record_->sink) {
        connection_.setDefaultSink(*target);
    }
    bool isUndone = true;
    for (const char* kind : {loopbackModule, sinkModule}) {
        for (const auto& module : state.modules) {
            if (module.name == kind && owns(module) && !connection_.unloadModule(module.index)) {
                isUndone = false;
            }
        }
    }
    if (isUndone) {
        record_.reset();
        defaults_.remove(recordKey);
    }
}

void PulseDiversion::store(Record record) {
    defaults_.store(recordKey, std::vector{record.sink, record.formerDefault});
    record_ = std::move(record);
}

bool PulseDiversion::owns(const PulseState::Module& module) const {
    return module.arguments.starts_with(fmt::format("sink_name={} ", record_->sink)) ||
           module.arguments.starts_with(fmt::format("source={}.monitor ", record_->sink));
}

} // namespace Platform
