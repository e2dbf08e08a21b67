#pragma once

#include "Base/Clock.h"
#include "WimbraKit/Pairing/HostPin.h"
#include "WimbraKit/Protocol/Records.h"
#include "WimbraKit/Support/PlatformName.h"

namespace WimbraKit {

/// A paired host's display as the viewer last heard of it.
struct CachedDisplay {
    std::uint32_t id = 0;
    std::string name;
    std::uint32_t pixelWidth = 0;
    std::uint32_t pixelHeight = 0;
    std::optional<bool> isMain;

    [[nodiscard]] static CachedDisplay from(const DisplayInfo& display);

    bool operator==(const CachedDisplay&) const = default;
};

/// The viewer's record of a paired computer.
struct PairedHost {
    Base::UUID id;
    /// What the host called itself when it last paired.
    std::string name;
    std::string nodeID;
    std::string ticket;
    /// Whether the viewer may reach it away from the local network.
    bool remoteAccess = false;
    std::optional<std::string> modelIdentifier;
    std::optional<std::string> modelName;
    std::optional<std::string> osVersion;
    std::optional<HostOS> os;
    std::optional<std::vector<CachedDisplay>> displays;
    std::optional<Base::Date> lastConnected;
    /// The user's own name for it.
    std::optional<std::string> alias;

    [[nodiscard]] HostPin pin() const { return {nodeID, id}; }
    [[nodiscard]] std::optional<PlatformName> platform() const { return hostPlatform(os, modelName); }
    /// The display marked main, else the first.
    [[nodiscard]] std::optional<CachedDisplay> mainDisplay() const;

    bool operator==(const PairedHost&) const = default;
};

/// Enters a newly paired host and sorts the list by name. A host that is listed already takes only the new name and
/// ticket. Throws `HostPin::Violation`, changing nothing, when the list knows the host under another key.
void upsertPairedHost(std::vector<PairedHost>& hosts, const PairedHost& paired);

/// The stored form: a compact JSON array in list order.
[[nodiscard]] Base::Bytes encodePairedHosts(std::span<const PairedHost> hosts);
/// Throws unless every record is readable.
[[nodiscard]] std::vector<PairedHost> decodePairedHosts(Base::ByteView bytes);

} // namespace WimbraKit
