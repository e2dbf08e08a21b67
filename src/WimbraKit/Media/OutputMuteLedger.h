#pragma once

#include "Base/Bytes.h"

#include <map>

namespace WimbraKit {

/// Which output devices the application has muted, and how it found them. It works out the changes to make and touches
/// no device, so that it can be stored before any of them is made. A plain value.
struct OutputMuteLedger {
    /// One mute state to set on one device.
    struct Change {
        std::string deviceUID;
        bool muted = false;

        bool operator==(const Change&) const = default;
    };

    /// By device UID: false when we muted the device and must unmute it, true when it was muted already.
    std::map<std::string, bool> wasMuted;

    /// Records a device that is to be muted. The state recorded first stands.
    [[nodiscard]] std::vector<Change> mute(const std::string& deviceUID, bool isMuted);

    /// Moves the mute to this device: mutes it first, then unmutes all others.
    [[nodiscard]] std::vector<Change> move(const std::string& deviceUID, bool isMuted);

    /// Everything that must be put back. Those devices stay recorded until each is `restored`.
    [[nodiscard]] std::vector<Change> restore();

    void restored(const std::string& deviceUID) { wasMuted.erase(deviceUID); }
    [[nodiscard]] bool isEmpty() const { return wasMuted.empty(); }

    /// The stored form, which is JSON.
    [[nodiscard]] Base::Bytes encoded() const;
    [[nodiscard]] static std::optional<OutputMuteLedger> decode(Base::ByteView bytes);

    bool operator==(const OutputMuteLedger&) const = default;
};

} // namespace WimbraKit
