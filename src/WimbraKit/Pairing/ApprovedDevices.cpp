/*
 * Keeps the list in memory and stores it as JSON, reading the storage only on construction.
 * Approving and marking work on a copy, which replaces the list only after it has been written, so
 * an exception leaves both as they were in memory. Forgetting goes the other way round: it changes
 * the list first and reports a failed write afterwards.
 */
#include "WimbraKit/Pairing/ApprovedDevices.h"

#include "Base/Json.h"
#include "Base/NaturalOrder.h"

#include <algorithm>

namespace WimbraKit {
namespace {

std::vector<ApprovedDevice> decode(Base::ByteView bytes) {
    const Base::Json list = Base::parseJson(bytes);
    std::vector<ApprovedDevice> devices;
    // Anything but an array throws here, as does a record without an ID or a name below. One bad
    // record thus rejects the whole list instead of silently shortening it.
    for (const Base::Json& record : list.get_ref<const Base::Json::array_t&>()) {
        devices.push_back({.nodeID = record.at("nodeID").get<std::string>(),
                           .name = record.at("name").get<std::string>(),
                           .lastConnected = Base::getOptional<Base::Date>(record, "lastConnected")});
    }
    return devices;
}

Base::Bytes encode(const std::vector<ApprovedDevice>& devices) {
    // The stored form fixes the order of the keys.
    using OrderedJson = nlohmann::ordered_json;
    OrderedJson list = OrderedJson::array();
    for (const ApprovedDevice& device : devices) {
        OrderedJson record{{"nodeID", device.nodeID}, {"name", device.name}};
        if (device.lastConnected) {
            record["lastConnected"] = Base::secondsSince2001(*device.lastConnected);
        }
        list.push_back(std::move(record));
    }
    // Without the replacing handler, a name that is not valid UTF-8 would make `dump` throw, and
    // the list could not be stored.
    return Base::toBytes(list.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

auto hasNodeID(std::string_view nodeID) {
    // A copy, since the caller's text may live in an entry that is being erased.
    return [wanted = std::string(nodeID)](const ApprovedDevice& device) { return device.nodeID == wanted; };
}

} // namespace

ApprovedDevices::ApprovedDevices() : storage_(std::make_shared<MemoryStorage>()) {}

ApprovedDevices::ApprovedDevices(std::shared_ptr<SecureStorage> storage) : storage_(std::move(storage)) {
    // Storage that holds nothing yet leaves the list empty, which is no error.
    if (const auto bytes = storage_->read()) {
        devices_ = decode(*bytes);
    }
}

bool ApprovedDevices::contains(std::string_view nodeID) const {
    return std::any_of(devices_.begin(), devices_.end(), hasNodeID(nodeID));
}

void ApprovedDevices::approve(ApprovedDevice device) {
    std::vector<ApprovedDevice> changed = devices_;
    // Removing the earlier record keeps one entry for each node. The new record replaces it whole,
    // including `lastConnected`. This must come before the move below, which empties `device`.
    std::erase_if(changed, hasNodeID(device.nodeID));
    changed.push_back(std::move(device));
    Base::sortByName(changed);
    persist(changed);
    devices_ = std::move(changed);
}

void ApprovedDevices::markConnected(std::string_view nodeID, Base::Date at) {
    std::vector<ApprovedDevice> changed = devices_;
    const auto device = std::find_if(changed.begin(), changed.end(), hasNodeID(nodeID));
    if (device == changed.end()) {
        return;
    }
    // Checked after the lookup, so an unknown node is ignored even while the storage is locked,
    // and before the write, which could ask for the unlocking.
    if (storage_->isLocked()) {
        throw std::runtime_error("the storage is locked");
    }
    device->lastConnected = at;
    persist(changed);
    devices_ = std::move(changed);
}

std::optional<std::runtime_error> ApprovedDevices::forget(std::string_view nodeID) {
    // Erased before the write, so that `contains` denies the node even if storing fails. An
    // unknown node erases nothing, but the list is still written.
    std::erase_if(devices_, hasNodeID(nodeID));
    try {
        persist(devices_);
        return std::nullopt;
    } catch (const std::exception& failure) {
        return std::runtime_error(failure.what());
    }
}

ApprovedDevices ApprovedDevices::over(std::shared_ptr<SecureStorage> storage) const {
    // Starts from the default constructor because the other one would read the storage. The memory
    // storage it creates is replaced at once.
    ApprovedDevices moved;
    moved.devices_ = devices_;
    moved.storage_ = std::move(storage);
    return moved;
}

void ApprovedDevices::persist(const std::vector<ApprovedDevice>& devices) const {
    storage_->write(encode(devices));
}

} // namespace WimbraKit
