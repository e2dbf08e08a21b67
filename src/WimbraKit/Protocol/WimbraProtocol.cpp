/*
 * Settles which protocol version two sides speak and which features follow from it, and supplies
 * small helpers for time and hexadecimal text.
 */
#include "WimbraKit/Protocol/WimbraProtocol.h"

#include "Base/Clock.h"

#include <algorithm>

namespace WimbraKit {

std::optional<std::uint16_t> WimbraProtocol::sessionVersion(std::uint16_t clientVersion) {
    // A viewer at 12 gets nothing, one at 15 gets 15, and one at 20 is brought down to 18.
    return clientVersion < oldestVersion ? std::nullopt : std::optional(std::min(clientVersion, version));
}

std::uint16_t ClientVersions::hello(bool toKnownMac) const {
    return toKnownMac ? WimbraProtocol::version : behaviour;
}

std::uint16_t ClientVersions::features(std::uint16_t session) const {
    // The lower of the two, so a newer session does not switch on behaviour that this viewer
    // lacks.
    return std::min(behaviour, session);
}

bool ClientVersions::sharesClipboard(std::uint16_t session) {
    return session >= WimbraProtocol::clipboardVersion;
}

std::uint64_t wallClockMicros() {
    return Base::WallClock::now().time_since_epoch() / 1us;
}

std::vector<std::string> hexPairs(Base::ByteView bytes) {
    std::vector<std::string> pairs;
    for (const std::uint8_t& byte : bytes) {
        pairs.push_back(Base::toHex({&byte, 1}));
    }
    return pairs;
}

} // namespace WimbraKit
