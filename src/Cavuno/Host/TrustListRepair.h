#pragma once

#include "Cavuno/Host/HostServices.h"
#include "Cavuno/Host/HostState.h"

namespace Cavuno {

/// What the host does while its stored list of approved devices cannot be read. Devices approved meanwhile are kept
/// in memory, and the stored list is written over only at the user's word, after it was kept aside. Main thread only.
class TrustListRepair {
public:
    TrustListRepair(const HostServices& services, HostState& state) : services_(services), state_(state) {}

    /// The item in which the list is stored.
    [[nodiscard]] std::shared_ptr<WimbraKit::SecureStorage> storedList() const;

    /// Puts a list in memory in place of the stored one, which `failure` says could not be read.
    void cannotRead(const std::exception& failure);

    /// Reads the stored list again, and approves there the devices approved meanwhile. Throws why not.
    void readAgain();
    /// The keyring has just given the node's key, so a list that it held back, while locked or not running, can be
    /// read now. Does what `readAgain` does, and leaves the reason in `unreadableTrustList` if that fails.
    void keyringAnswered();
    /// Keeps the stored list aside in the keyring, and starts it anew with the devices approved meanwhile. Throws why
    /// not, having changed nothing that was stored.
    void startAnew();

private:
    void unreadable(const std::exception& failure);
    void readable();

    const HostServices& services_;
    HostState& state_;
    std::shared_ptr<WimbraKit::MemoryStorage> meanwhile_;
};

} // namespace Cavuno
