#pragma once

#include "Base/Clock.h"
#include "Base/Task.h"
#include "WimbraKit/Pairing/SecureStorage.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace WimbraKit {

/// A viewer that the host trusts.
struct ApprovedDevice {
    std::string nodeID;
    std::string name;
    /// Absent until its first admission.
    std::optional<Base::Date> lastConnected = {};

    [[nodiscard]] const std::string& id() const { return nodeID; }

    bool operator==(const ApprovedDevice&) const = default;
};

/// The host's list of trusted viewers, written through to its storage on every change. A value whose copies share the
/// storage; the host model owns it on the main thread.
class ApprovedDevices {
public:
    /// An empty list that is kept in memory only.
    ApprovedDevices();
    /// Throws when the storage cannot be read or does not hold a list.
    explicit ApprovedDevices(std::shared_ptr<SecureStorage> storage);

    /// In display order.
    [[nodiscard]] const std::vector<ApprovedDevice>& devices() const { return devices_; }
    [[nodiscard]] bool contains(std::string_view nodeID) const;

    /// Replaces any earlier record of the node. Throws, changing nothing, when the list cannot be stored.
    void approve(ApprovedDevice device);

    /// Does nothing for an unknown node. Throws, changing nothing, when the list cannot be stored.
    /// It never asks to unlock the storage: the user who would have to answer may be the one who is connecting.
    void markConnected(std::string_view nodeID, Base::Date at);

    /// Trust ends at once, whatever the storage says. A failure is returned: the device may be back at the next start.
    [[nodiscard]] std::optional<std::runtime_error> forget(std::string_view nodeID);

    /// The result of a slow step, unless the device was forgotten while it ran.
    template <typename T>
    static Base::Task<std::optional<T>> stillApproved(Base::Task<T> after, std::function<bool()> isApproved) {
        T value = co_await after;
        co_return isApproved() ? std::optional<T>(std::move(value)) : std::nullopt;
    }

    /// The same list over other storage, which is neither read nor written: to change a copy in memory only, or to
    /// have the storage written on another thread and the result taken back.
    [[nodiscard]] ApprovedDevices over(std::shared_ptr<SecureStorage> storage) const;
    [[nodiscard]] const std::shared_ptr<SecureStorage>& storage() const { return storage_; }

    bool operator==(const ApprovedDevices&) const = default;

private:
    void persist(const std::vector<ApprovedDevice>& devices) const;

    std::vector<ApprovedDevice> devices_;
    std::shared_ptr<SecureStorage> storage_;
};

} // namespace WimbraKit
