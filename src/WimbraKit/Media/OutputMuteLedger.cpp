/*
 * Derives the changes to make from a map of former mute states, which is updated before the caller
 * acts on them.
 */
#include "WimbraKit/Media/OutputMuteLedger.h"

#include "Base/Json.h"

namespace WimbraKit {

std::vector<OutputMuteLedger::Change> OutputMuteLedger::mute(const std::string& deviceUID, bool isMuted) {
    // An existing entry is left alone. A device we muted ourselves now reports that it is muted,
    // and recording that would lose the duty to unmute it.
    const bool isNew = wasMuted.try_emplace(deviceUID, isMuted).second;
    if (!isNew || isMuted) {
        return {};
    }
    return {{.deviceUID = deviceUID, .muted = true}};
}

std::vector<OutputMuteLedger::Change> OutputMuteLedger::move(const std::string& deviceUID, bool isMuted) {
    auto changes = mute(deviceUID, isMuted);
    // Devices that were muted already need no undoing. Once they are gone, every other entry is
    // one that we muted, so the loop can unmute them all.
    std::erase_if(wasMuted, [&](const auto& entry) { return entry.second && entry.first != deviceUID; });
    for (const auto& [other, _] : wasMuted) {
        if (other != deviceUID) {
            changes.push_back({.deviceUID = other, .muted = false});
        }
    }
    return changes;
}

std::vector<OutputMuteLedger::Change> OutputMuteLedger::restore() {
    std::erase_if(wasMuted, [](const auto& entry) { return entry.second; });
    std::vector<Change> changes;
    for (const auto& [deviceUID, _] : wasMuted) {
        changes.push_back({.deviceUID = deviceUID, .muted = false});
    }
    return changes;
}

Base::Bytes OutputMuteLedger::encoded() const {
    return Base::encodeJson({{"wasMuted", wasMuted}});
}

std::optional<OutputMuteLedger> OutputMuteLedger::decode(Base::ByteView bytes) {
    try {
        OutputMuteLedger ledger;
        // A missing key or a value of the wrong type throws, and so ends as no ledger, just like
        // malformed JSON.
        Base::parseJson(bytes).at("wasMuted").get_to(ledger.wasMuted);
        return ledger;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace WimbraKit
