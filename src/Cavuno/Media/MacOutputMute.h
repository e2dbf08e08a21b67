#pragma once

#include "Platform/SoundOutputs.h"
#include "Platform/UserDefaults.h"
#include "WimbraKit/Media/OutputMuteLedger.h"

namespace Cavuno {

/// Keeps the host's speakers silent while a viewer has the sound to itself, follows the default output meanwhile, and
/// gives every device its former state back. The ledger is stored before any device is touched, so `restore` also
/// mends what a crashed run left. The host control owns one. Main thread only.
class MacOutputMute {
public:
    /// Loads the ledger, and is the listener of `outputs` while it exists. Call `restore` next.
    MacOutputMute(Platform::SoundOutputs& outputs, Platform::UserDefaults& defaults);
    MacOutputMute(const MacOutputMute&) = delete;
    MacOutputMute& operator=(const MacOutputMute&) = delete;
    ~MacOutputMute();

    /// Starts muting: mutes the default output, and whichever becomes the default later.
    void muteDefaultOutput();

    /// Ends muting and puts back every recorded device. One that is missing is put back when it returns.
    void restore();

    [[nodiscard]] bool isMuting() const { return isMuting_; }

private:
    /// `insist` also mutes a device that the ledger has already dealt with.
    void moveMute(bool insist);
    void apply(const std::vector<WimbraKit::OutputMuteLedger::Change>& changes);
    bool setMuted(const std::string& deviceUID, bool muted);
    void saveLedger();
    /// Throws why it could not.
    void storeLedger();

    Platform::SoundOutputs& outputs_;
    Platform::UserDefaults& defaults_;
    WimbraKit::OutputMuteLedger ledger_;
    bool isMuting_ = false;
};

} // namespace Cavuno
