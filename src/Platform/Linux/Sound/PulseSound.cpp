/*
 * Keeps lists of the running recordings and playbacks, and has one function, `reconcile`, bring
 * the sound server in line with them. It runs at construction, when a recording starts or ends,
 * and after each change that the connection announces. A playback joins its list directly and
 * needs no diversion. The sound thread uses the streams too, so they are connected and destroyed
 * under the connection's lock, whereas queries and diversion updates wait for the server and must
 * run without it.
 */
#include "Platform/Linux/Sound/PulseSound.h"

#include <mutex>
#include <stdexcept>

namespace Platform {
namespace {

class HeldStream final : public SoundStream {
public:
    explicit HeldStream(Base::Job stop) : hold_(std::move(stop)) {}

private:
    Base::Hold hold_;
};

} // namespace

PulseSound::PulseSound(Base::Executor& main, UserDefaults& defaults, std::string address)
    : connection_(main, std::move(address), [this] { serverChanged(); }), diversion_(connection_, defaults) {
    // Nothing is recorded yet, so this pass undoes any diversion that a former run left on record.
    announced_ = reconcile();
}

std::unique_ptr<SoundStream> PulseSound::start(Handler handler) {
    // A list, because the iterator kept for the stop job must survive the coming and going of
    // other recordings.
    const auto recording = recordings_.emplace(recordings_.end(), std::move(handler));
    auto stream = std::make_unique<HeldStream>([this, recording] {
        {
            const std::lock_guard guard(connection_);
            recordings_.erase(recording);
        }
        // Outside the lock, since it waits for the server. Once the last recording is gone, it
        // takes the diversion down.
        reconcile();
    });
    // The result is dropped and `announced_` left alone, so that `serverChanged` still compares
    // with what the listeners know. Without a server, the recording stays listed until one
    // appears.
    reconcile();
    return stream;
}

bool PulseSound::isAvailable() const {
    return isConnected_ && !diversion_.wasRefused();
}

std::unique_ptr<SoundStream> PulseSound::play(Source& source) {
    const std::lock_guard guard(connection_);
    if (connection_.context() == nullptr) {
        throw std::runtime_error("no sound server is running");
    }
    if (!speakers_) {
        throw std::runtime_error("there is no output device");
    }
    const auto playback = playbacks_.emplace(playbacks_.end(), connection_.context(), *speakers_, source);
    connection_.setBusy(true);
    return std::make_unique<HeldStream>([this, playback] {
        const std::lock_guard guard(connection_);
        playbacks_.erase(playback);
        connection_.setBusy(!recordings_.empty() || !playbacks_.empty());
    });
}

std::optional<std::string> PulseSound::defaultOutput() {
    const auto state = connection_.query();
    return state ? diversion_.speakers(*state) : std::nullopt;
}

std::optional<bool> PulseSound::isMuted(const std::string& deviceUID) {
    const auto state = connection_.query();
    const PulseState::Sink* sink = state ? state->sink(deviceUID) : nullptr;
    return sink != nullptr ? std::optional(sink->isMuted) : std::nullopt;
}

bool PulseSound::setMuted(const std::string& deviceUID, bool muted) {
    return connection_.setMuted(deviceUID, muted);
}

void PulseSound::setListeners(Listeners listeners) {
    listeners_ = std::move(listeners);
}

PulseSound::Outputs PulseSound::reconcile() {
    auto state = connection_.query();
    if (state) {
        diversion_.update(*state, !recordings_.empty());
        // The update may have loaded our sink, which the first answer lacks; the monitor and the
        // strays are looked up in the second.
        state = connection_.query();
    }
    isConnected_ = state.has_value();
    const PulseState server = state.value_or(PulseState{});

    Outputs outputs{.generation = connection_.generation(), .speakers = diversion_.speakers(server)};
    for (const auto& sink : server.sinks) {
        outputs.devices.push_back(sink.name);
    }

    const std::lock_guard guard(connection_);
    const auto monitor = diversion_.monitor(server);
    // The server may have gone between the query and the lock.
    if (monitor && connection_.context() != nullptr) {
        const std::vector<std::uint32_t> strays = diversion_.strays(server);
        for (auto& recording : recordings_) {
            recording.keepRecording(connection_.context(), *monitor, strays);
        }
    }
    // Which streams are recorded one by one depends on where each plays.
    connection_.watchStreams(monitor && !recordings_.empty(), server);
    connection_.setBusy(!recordings_.empty() || !playbacks_.empty());
    if (outputs.speakers != std::exchange(speakers_, outputs.speakers)) {
        for (auto& playback : playbacks_) {
            playback.reportOutputChange();
        }
    }
    return outputs;
}

void PulseSound::serverChanged() {
    // `reconcile` runs before the exchange. A server restarted with the same devices would look
    // unchanged, but for its new generation.
    const Outputs former = std::exchange(announced_, reconcile());
    if (!isConnected_) {
        return; // The listeners could do nothing, and will hear of everything when the server is back.
    }
    const bool isNewServer = announced_.generation != former.generation;
    if (listeners_.devicesChanged && (isNewServer || announced_.devices != former.devices)) {
        listeners_.devicesChanged();
    }
    if (listeners_.defaultChanged && (isNewServer || announced_.speakers != former.speakers)) {
        listeners_.defaultChanged();
    }
}

} // namespace Platform
