#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Platform {

/// The computer's output devices and their mute. A device's UID stays the same when it is unplugged and across
/// restarts. Main thread only.
class SoundOutputs {
public:
    struct Listeners {
        /// A device came or went.
        std::function<void()> devicesChanged;
        /// Another device became the default, or the default came back after the sound server had been away.
        std::function<void()> defaultChanged;
    };

    virtual ~SoundOutputs() = default;

    /// The UID of the device on which the computer's sound is heard, if there is one.
    [[nodiscard]] virtual std::optional<std::string> defaultOutput() = 0;

    /// Nothing when the device is missing or has no mute.
    [[nodiscard]] virtual std::optional<bool> isMuted(const std::string& deviceUID) = 0;

    /// Whether the state was set.
    [[nodiscard]] virtual bool setMuted(const std::string& deviceUID, bool muted) = 0;

    /// Replaces the listeners. They are never called from inside one of the calls above.
    virtual void setListeners(Listeners listeners) = 0;
};

} // namespace Platform
