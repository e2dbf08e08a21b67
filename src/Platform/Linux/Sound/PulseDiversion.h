#pragma once

#include "Platform/Linux/Sound/PulseConnection.h"
#include "Platform/UserDefaults.h"

namespace Platform {

/// Leads the computer's sound through a sink of our own, where it can be recorded:
///
///     applications → our sink (the default) → loopback → speakers
///                       ↓ monitor
///
/// The speakers' own monitor would not do: muting them silences it, and it carries our own playback. Streams that the
/// server keeps on a device of their own, because the user once moved them there, stay where they are: they are
/// recorded one by one, which muting their device does not silence, and nothing of the user's choice is touched. A
/// module that plays one sink's sound on into another (a loop, a virtual device) is not recorded, so that no sound
/// comes twice.
/// The server keeps modules when their client dies, so what to undo is stored before anything is done, and the first
/// update of the next run undoes it. Owned by `PulseSound`; main thread only.
class PulseDiversion {
public:
    PulseDiversion(PulseConnection& connection, UserDefaults& defaults);

    /// Does whatever is missing to take the server from `state` to diverted or not, and nothing when it is there.
    void update(const PulseState& state, bool isWanted);

    /// The sink on which the user listens: the default, were it not for the diversion.
    [[nodiscard]] std::optional<std::string> speakers(const PulseState& state) const;

    /// The source to record, when the diversion is in place.
    [[nodiscard]] std::optional<std::string> monitor(const PulseState& state) const;

    /// The applications' streams that play elsewhere than into the diversion, while it is in place.
    [[nodiscard]] std::vector<std::uint32_t> strays(const PulseState& state) const;

    /// The server would not have it, or the way back could not be stored.
    [[nodiscard]] bool wasRefused() const { return refusal_.has_value(); }

private:
    struct Record {
        /// Identifies our modules, whose numbers start again with the server.
        std::string sink;
        std::string formerDefault;
    };

    /// What the server refused, which is not asked for again.
    struct Attempt {
        unsigned generation = 0;
        std::optional<std::string> speakers;

        bool operator==(const Attempt&) const = default;
    };

    bool install(const PulseState& state);
    bool loopToSpeakers(const PulseState& state);
    void undo(const PulseState& state);
    /// Throws why it could not, and keeps the record as it was.
    void store(Record record);
    [[nodiscard]] bool owns(const PulseState::Module& module) const;

    PulseConnection& connection_;
    UserDefaults& defaults_;
    std::optional<Record> record_;
    std::optional<Attempt> refusal_;
};

} // namespace Platform
