#pragma once

#include "Base/Future.h"
#include "Base/Observed.h"
#include "Base/TaskScope.h"
#include "Cavuno/Host/HostServices.h"
#include "Cavuno/Host/HostState.h"

#include <set>

namespace Cavuno {

/// Keeps the stored list of approved devices. Each change is stored on the keyring's thread, since a keyring that is
/// starting or locked can keep a call waiting for seconds or minutes, and the windows are not to wait with it. That
/// thread keeps the list as stored and makes the changes there one after another, in the order made; the list in
/// memory takes each result on the main thread. While the stored list cannot be read, devices approved meanwhile are
/// kept in memory, and the stored list is written over only at the user's word, after it was kept aside.
/// Main thread only.
class TrustListRepair {
public:
    /// Called with the text for the user, and only on failure.
    using Failed = std::function<void(const std::string& why)>;

    TrustListRepair(const HostServices& services, HostState& state)
        : services_(services), state_(state), tasks_(services.executor) {}

    /// The item in which the list is stored.
    [[nodiscard]] std::shared_ptr<WimbraKit::SecureStorage> storedList() const;

    /// Reads the stored list on the keyring's thread, after the calls that the main thread posts before it runs
    /// again and after `first`, and takes it on the main thread, before any change made meanwhile. Until then the
    /// list in memory is empty and kept in memory only. `done` hears whether it was read; if not, why is in
    /// `unreadableTrustList`, and devices approved from then on are kept in memory.
    void readAtStart(std::function<void()> first, std::function<void(bool isRead)> done);
    /// Settles once `readAtStart` has taken the stored list or found it unreadable: until then nobody is known.
    [[nodiscard]] Base::Task<> hasRead() const;
    /// Observed: until then an empty list tells nothing.
    [[nodiscard]] bool isRead() const { return isRead_.get(); }

    /// Makes the change on a copy of the list as stored, which stores it, and then takes that copy. Throws why not,
    /// having changed nothing. The change is made also if the caller stops waiting.
    [[nodiscard]] Base::Task<> change(std::function<void(WimbraKit::ApprovedDevices&)> edit);
    /// Ends trust at once, and then stores the list. `failed` hears if that fails.
    void forget(const std::string& nodeID, Failed failed);

    /// Reads the stored list again, and approves there the devices approved meanwhile.
    void readAgain(Failed failed);
    /// The keyring has just given the node's key, so a list that it held back, while locked or not running, can be
    /// read now. Does what `readAgain` does, and leaves the reason in `unreadableTrustList` if that fails. While the
    /// list is read at the start, it waits for that read, and reads the list once more only if that read fails. It
    /// never asks to unlock the keyring: that is for the user's own `readAgain`.
    void keyringAnswered();
    /// Keeps the stored list aside in the keyring, and starts it anew with the devices approved meanwhile; or merely
    /// reads it again if it can be read now. On failure nothing that was stored has changed.
    void startAnew(Failed failed);

private:
    /// Runs `work` on the keyring's thread with the list as stored there and the devices forgotten while it could not
    /// be read, after the work posted before it.
    template <typename Work>
    auto onKeyring(Work work);
    /// The list less the devices forgotten since it was stored.
    [[nodiscard]] WimbraKit::ApprovedDevices withoutForgotten(const WimbraKit::ApprovedDevices& devices) const;
    void readAgain(Failed failed, bool asksToUnlock);
    void unreadable(const std::exception& failure);
    void readable();

    const HostServices& services_;
    HostState& state_;
    std::shared_ptr<WimbraKit::MemoryStorage> meanwhile_;
    /// The list as the keyring's thread last stored it, made from the one in memory at the first change after the
    /// stored list was read, or at the start when a change is made while it is read.
    std::shared_ptr<WimbraKit::ApprovedDevices> stored_;
    Base::Future<> read_;
    Base::Observed<bool> isRead_ = false;
    bool isChangedWhileRead_ = false;
    bool isKeyringAnsweredWhileRead_ = false;
    /// Those forgotten while the stored list could not be read, which it may hold still. Keyring's thread only.
    std::shared_ptr<std::set<std::string>> forgottenMeanwhile_ = std::make_shared<std::set<std::string>>();
    /// Those no longer trusted, though the stored list may still hold them.
    std::multiset<std::string> forgotten_;
    Base::TaskScope tasks_;
};

} // namespace Cavuno
