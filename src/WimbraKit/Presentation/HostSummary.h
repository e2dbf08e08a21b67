#pragma once

#include "WimbraKit/Pairing/PairedHost.h"
#include "WimbraKit/Presentation/HostStatus.h"
#include "WimbraKit/Support/MacModelNames.h"

#include <functional>

namespace WimbraKit {

/// What the computer list shows and speaks about one paired computer. Ages are measured up to `now`.
struct HostSummary {
    explicit HostSummary(const PairedHost& host);

    /// "Mac mini · macOS 14.5".
    [[nodiscard]] std::optional<std::string> modelLine() const;
    /// "2 displays".
    [[nodiscard]] std::optional<std::string> displaysText() const;
    /// "Connected 5m ago", or "Seen 5m ago" when offline.
    [[nodiscard]] std::optional<std::string> seenText(HostStatus status, Base::Date now) const;
    /// "2 displays · Connected 5m ago".
    [[nodiscard]] std::optional<std::string> activityLine(HostStatus status, Base::Date now) const;
    /// "2 displays · 5m ago".
    [[nodiscard]] std::optional<std::string> compactActivityLine(Base::Date now) const;
    /// "Local · 5m ago".
    [[nodiscard]] std::string statusLine(HostStatus status, Base::Date now) const;
    [[nodiscard]] std::string accessibilityLabel(HostStatus status, Base::Date now, bool remoteAccess) const;

    /// The user's own name for the computer, else the one it reported.
    std::string title;
    MacModelNames::Model model;
    std::optional<std::string> osVersion;
    std::optional<std::string> osLine;
    /// Absent until the computer's displays are known.
    std::optional<int> displayCount;
    std::optional<Base::Date> lastConnected;

    bool operator==(const HostSummary&) const = default;
};

/// The aspect of a picture whose display is not known.
constexpr double usualThumbnailAspect = 1.6;

/// The main display's width over its height.
[[nodiscard]] double thumbnailAspect(const PairedHost& host);

/// The nearest computers first, then the most recently used, then by name.
[[nodiscard]] std::vector<PairedHost> ordered(std::span<const PairedHost> hosts,
                                              const std::function<HostStatus(const PairedHost&)>& status);

} // namespace WimbraKit
