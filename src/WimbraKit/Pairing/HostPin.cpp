/*
 * Compares what a host shows of itself with the node ID and UUID kept from pairing, and throws a
 * `Violation` with a localized text on a mismatch. The checks cover the key presented, the ID
 * announced and the list of stored hosts, and change nothing themselves. The fingerprint is for
 * people to read and takes no part in them.
 */
#include "WimbraKit/Pairing/HostPin.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "WimbraKit/Pairing/PairedHost.h"

#include <algorithm>

namespace WimbraKit {
namespace {

std::string describe(HostPin::Violation::Kind kind) {
    switch (kind) {
    case HostPin::Violation::otherNode:
        return Base::localized("This computer’s key doesn’t match the one you paired. If you reinstalled Cavuno on it, "
                               "unpair it and pair it again.");
    case HostPin::Violation::otherHostID: return Base::localized("The computer answered with a different identity.");
    // Leaves the switch for the last return, which thus also covers a value outside the
    // enumeration.
    case HostPin::Violation::storedWithAnotherNode: break;
    }
    return Base::localized("This computer is already paired with a different key. Unpair it and pair it again.");
}

} // namespace

HostPin::Violation::Violation(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

void HostPin::verifyNodeID(std::string_view presented) const {
    if (presented != nodeID) {
        throw Violation(Violation::otherNode);
    }
}

void HostPin::verifyHelloID(const Base::UUID& announced) const {
    if (announced != hostID) {
        throw Violation(Violation::otherHostID);
    }
}

void HostPin::verifyStored(std::span<const PairedHost> stored) const {
    // One contradicting record is enough to throw. A host that is not listed, or is listed with
    // the same key, passes.
    if (std::ranges::any_of(stored,
                            [&](const PairedHost& host) { return host.id == hostID && host.nodeID != nodeID; })) {
        throw Violation(Violation::storedWithAnotherNode);
    }
}

bool HostPin::isSameComputer(const std::optional<std::string>& otherNodeID, const Base::UUID& otherHostID) const {
    // A node ID that is present settles it: if it differs, an equal UUID does not help.
    return otherNodeID ? *otherNodeID == nodeID : otherHostID == hostID;
}

std::string nodeFingerprint(std::string_view nodeID) {
    constexpr std::size_t groupLength = 4;
    const std::string upper = Base::uppercased(nodeID);
    std::string fingerprint;
    std::size_t count = 0;
    for (const std::string_view character : Base::characters(Base::firstCharacters(upper, fingerprintLength))) {
        // The dash goes in before the 5th, 9th, 13th character and so on, so none trails. A full
        // 24 characters become six groups, 29 characters with the dashes.
        if (count > 0 && count % groupLength == 0) {
            fingerprint += '-';
        }
        fingerprint += character;
        ++count;
    }
    return fingerprint;
}

} // namespace WimbraKit
