#include "WimbraKit/Presentation/HostSummary.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "WimbraKit/Presentation/RelativeAge.h"

#include <list>

namespace WimbraKit {
namespace {

using Base::localized;
using OptionalText = std::optional<std::string>;

constexpr std::string_view middleDot = " · ";

OptionalText joinedIfAny(std::initializer_list<OptionalText> parts, std::string_view separator) {
    std::vector<std::string> present;
    for (const OptionalText& part : parts) {
        if (part) {
            present.push_back(*part);
        }
    }
    return present.empty() ? std::nullopt : OptionalText(Base::joined(present, separator));
}

std::string systemName(const PairedHost& host) {
    switch (host.platform().value_or(PlatformName::mac)) {
    case PlatformName::windows: return "Windows";
    case PlatformName::linux: return "Linux";
    case PlatformName::mac: break;
    }
    return "macOS";
}

std::string spokenModelName(std::string name) {
    constexpr std::string_view doublePrime = "″";
    const std::string inch = localized(" inch");
    for (auto at = name.find(doublePrime); at != std::string::npos; at = name.find(doublePrime, at + inch.size())) {
        name.replace(at, doublePrime.size(), inch);
    }
    return name;
}

int rank(HostStatus status) {
    switch (status) {
    case HostStatus::home:
    case HostStatus::connecting: return 0;
    case HostStatus::remote: return 1;
    case HostStatus::relay: return 2;
    case HostStatus::offline: break;
    }
    return 3;
}

} // namespace

HostSummary::HostSummary(const PairedHost& host)
    : title(host.alias ? Base::trimmed(*host.alias) : ""),
      model(host.modelIdentifier ? MacModelNames::model(*host.modelIdentifier) : MacModelNames::unknown()),
      osVersion(host.osVersion),
      lastConnected(host.lastConnected) {
    if (title.empty()) {
        title = host.name;
    }
    if (host.modelName) {
        model.name = *host.modelName;
    }
    if (osVersion) {
        osLine = systemName(host) + " " + *osVersion;
    }
    if (host.displays) {
        displayCount = static_cast<int>(host.displays->size());
    }
}

OptionalText HostSummary::modelLine() const {
    return osLine ? joinedIfAny({model.name, osLine}, middleDot) : std::nullopt;
}

OptionalText HostSummary::displaysText() const {
    return displayCount ? OptionalText(Base::localizedCount("{} displays", *displayCount)) : std::nullopt;
}

OptionalText HostSummary::seenText(HostStatus status, Base::Date now) const {
    if (!lastConnected) {
        return std::nullopt;
    }
    const std::string age = RelativeAge(*lastConnected, now).text();
    return status == HostStatus::offline ? localized("Seen {}", age) : localized("Connected {}", age);
}

OptionalText HostSummary::activityLine(HostStatus status, Base::Date now) const {
    return joinedIfAny({displaysText(), seenText(status, now)}, middleDot);
}

OptionalText HostSummary::compactActivityLine(Base::Date now) const {
    const OptionalText age = lastConnected ? OptionalText(RelativeAge(*lastConnected, now).text()) : std::nullopt;
    return joinedIfAny({displaysText(), age}, middleDot);
}

std::string HostSummary::statusLine(HostStatus status, Base::Date now) const {
    if (!lastConnected) {
        return label(status);
    }
    const std::string age = RelativeAge(*lastConnected, now).text();
    return *joinedIfAny({label(status), status == HostStatus::offline ? localized("seen {}", age) : age}, middleDot);
}

std::string HostSummary::accessibilityLabel(HostStatus status, Base::Date now, bool remoteAccess) const {
    OptionalText modelName;
    if (osVersion || model != MacModelNames::unknown()) {
        modelName = spokenModelName(model.name);
    }
    OptionalText seen;
    if (lastConnected) {
        const std::string age = RelativeAge(*lastConnected, now).spoken();
        seen = status == HostStatus::offline ? localized("seen {}", age) : localized("connected {}", age);
    }
    const OptionalText access = remoteAccess ? OptionalText(localized("remote access on")) : std::nullopt;
    return *joinedIfAny({title, spokenLabel(status), modelName, osLine, displaysText(), seen, access}, ", ");
}

double thumbnailAspect(const PairedHost& host) {
    const std::optional<CachedDisplay> display = host.mainDisplay();
    if (!display || display->pixelWidth == 0 || display->pixelHeight == 0) {
        return usualThumbnailAspect;
    }
    return static_cast<double>(display->pixelWidth) / display->pixelHeight;
}

std::vector<PairedHost> ordered(std::span<const PairedHost> hosts,
                                const std::function<HostStatus(const PairedHost&)>& status) {
    struct Entry {
        const PairedHost* host;
        int rank;
        std::string title;
    };
    std::list<Entry> entries;
    for (const PairedHost& host : hosts) {
        entries.push_back({&host, rank(status(host)), HostSummary(host).title});
    }
    entries.sort([](const Entry& left, const Entry& right) {
        if (left.rank != right.rank) {
            return left.rank < right.rank;
        }
        if (left.host->lastConnected != right.host->lastConnected) {
            return left.host->lastConnected > right.host->lastConnected;
        }
        return Base::compareNaturally(left.title, right.title) < 0;
    });

    std::vector<PairedHost> result;
    for (const Entry& entry : entries) {
        result.push_back(*entry.host);
    }
    return result;
}

} // namespace WimbraKit
