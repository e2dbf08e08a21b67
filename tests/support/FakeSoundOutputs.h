#pragma once

#include "Platform/SoundOutputs.h"

#include <map>

namespace Testing {

/// Output devices in a table. It starts with one, "speakers", which is the default and not muted.
class FakeSoundOutputs final : public Platform::SoundOutputs {
public:
    /// The devices that are plugged in, with their mute.
    std::map<std::string, bool> muted{{"speakers", false}};
    /// Called before a mute state is written.
    std::function<void(const std::string& deviceUID, bool muted)> willSetMuted;

    [[nodiscard]] std::optional<std::string> defaultOutput() override { return default_; }

    [[nodiscard]] std::optional<bool> isMuted(const std::string& deviceUID) override {
        return muted.contains(deviceUID) ? std::optional(muted[deviceUID]) : std::nullopt;
    }

    [[nodiscard]] bool setMuted(const std::string& deviceUID, bool state) override {
        if (!muted.contains(deviceUID)) {
            return false;
        }
        if (willSetMuted) {
            willSetMuted(deviceUID, state);
        }
        muted[deviceUID] = state;
        return true;
    }

    void setListeners(Listeners listeners) override { listeners_ = std::move(listeners); }

    void plugIn(const std::string& deviceUID, bool isMuted = false) {
        muted[deviceUID] = isMuted;
        notify(listeners_.devicesChanged);
    }

    void unplug(const std::string& deviceUID) {
        muted.erase(deviceUID);
        notify(listeners_.devicesChanged);
    }

    void makeDefault(std::optional<std::string> deviceUID) {
        default_ = std::move(deviceUID);
        notify(listeners_.defaultChanged);
    }

private:
    static void notify(const std::function<void()>& listener) {
        if (listener) {
            listener();
        }
    }

    std::optional<std::string> default_ = "speakers";
    Listeners listeners_;
};

} // namespace Testing
