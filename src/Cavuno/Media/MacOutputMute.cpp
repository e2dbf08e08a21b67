/*
 * Mutes the default output and keeps a ledger of the devices concerned, from which the mute is
 * undone. The ledger is also held in the user defaults, so a later run can finish the work. Both
 * muting and restoring end in `apply`, which carries out the changes the ledger asks for.
 * `isMuting_` decides which listener acts: while it is off, returning devices are restored; while
 * it is on, the mute follows the default output.
 */
#include "Cavuno/Media/MacOutputMute.h"

#include "Base/Log.h"

namespace Cavuno {

using WimbraKit::OutputMuteLedger;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "audio"};
constexpr std::string_view ledgerKey = "outputMuteLedger";

} // namespace

MacOutputMute::MacOutputMute(Platform::SoundOutputs& outputs, Platform::UserDefaults& defaults)
    : outputs_(outputs), defaults_(defaults) {
    if (const auto stored = defaults_.get<Base::Bytes>(ledgerKey)) {
        // A record that cannot be decoded counts as an empty one. Loading it changes no device.
        ledger_ = OutputMuteLedger::decode(*stored).value_or(OutputMuteLedger{});
    }
    const auto retryRestore = [this] {
        if (!isMuting_) {
            restore();
        }
    };
    // A device that was unplugged, or whose sound server restarted, may come back without the mute we gave it.
    const auto followDefault = [this] {
        if (isMuting_) {
            moveMute(/*insist=*/true);
        }
    };
    outputs_.setListeners({.devicesChanged = retryRestore, .defaultChanged = followDefault});
}

MacOutputMute::~MacOutputMute() {
    // The listeners hold `this`, so they must go with it. Devices are not restored here; the
    // stored ledger keeps them for the next run.
    outputs_.setListeners({});
}

void MacOutputMute::muteDefaultOutput() {
    isMuting_ = true;
    moveMute(/*insist=*/false);
}

void MacOutputMute::restore() {
    isMuting_ = false;
    if (!ledger_.isEmpty()) {
        apply(ledger_.restore());
    }
}

void MacOutputMute::moveMute(bool insist) {
    const auto deviceUID = outputs_.defaultOutput();
    const auto isMuted = deviceUID ? outputs_.isMuted(*deviceUID) : std::nullopt;
    // Empty both when there is no default output and when its mute cannot be read.
    if (!isMuted) {
        logger.error("The default output can't be muted");
        return;
    }
    // A recorded device that comes back unmuted is muted again here, as when it was unplugged and
    // plugged in again. The first mute does not insist.
    if (insist && !*isMuted && ledger_.wasMuted.contains(*deviceUID)) {
        setMuted(*deviceUID, true);
    }
    // Kept so that a failed store leaves the ledger in memory as it was.
    const OutputMuteLedger before = ledger_;
    const std::vector<OutputMuteLedger::Change> changes = ledger_.move(*deviceUID, *isMuted);
    // A mute that is not on record would outlast a crash.
    try {
        storeLedger();
    } catch (const std::exception& failure) {
        logger.error("The default output is left as it is, since its mute cannot be stored: {}", failure.what());
        ledger_ = before;
        return;
    }
    apply(changes);
}

void MacOutputMute::apply(const std::vector<OutputMuteLedger::Change>& changes) {
    // `restore` comes here without having stored the ledger, so it is saved before the devices
    // change.
    saveLedger();
    for (const auto& change : changes) {
        // Only a device that took its unmuting is reported as restored. One that failed stays
        // recorded, and the next change of devices tries it again.
        if (setMuted(change.deviceUID, change.muted) && !change.muted) {
            ledger_.restored(change.deviceUID);
            saveLedger();
        }
    }
}

bool MacOutputMute::setMuted(const std::string& deviceUID, bool muted) {
    if (!outputs_.setMuted(deviceUID, muted)) {
        logger.error("Setting mute {} on {} failed", muted, deviceUID);
        return false;
    }
    logger.notice("Output {} muted {}", deviceUID, muted);
    return true;
}

void MacOutputMute::saveLedger() {
    try {
        storeLedger();
    } catch (const std::exception&) {
        // The store has logged it; what is put back is put back all the same.
    }
}

void MacOutputMute::storeLedger() {
    // Without entries the key is removed, so the next start finds nothing to load.
    if (ledger_.isEmpty()) {
        defaults_.remove(ledgerKey);
    } else {
        defaults_.store(ledgerKey, ledger_.encoded());
    }
}

} // namespace Cavuno
