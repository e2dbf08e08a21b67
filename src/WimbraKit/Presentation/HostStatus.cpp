#include "WimbraKit/Presentation/HostStatus.h"

#include "Base/Strings.h"

namespace WimbraKit {
namespace {

struct Wording {
    std::string_view label;
    std::string_view spokenLabel;
    std::string_view symbol;
};

// In the order of the cases.
constexpr std::array<Wording, allHostStatuses.size()> wordings{{
    {"Local", "local, on your Wi-Fi network", "wifi"},
    {"Remote", "remote, over the internet", "globe"},
    {"Relay", "relay, connected through a relay server", "bolt.horizontal"},
    {"Offline", "offline", "wifi.slash"},
    {"Connecting…", "connecting", "ellipsis"},
}};

const Wording& wordingOf(HostStatus status) {
    return wordings.at(static_cast<std::size_t>(status));
}

} // namespace

std::string label(HostStatus status) {
    return std::string(Base::wording(wordingOf(status).label));
}

std::string spokenLabel(HostStatus status) {
    return std::string(Base::wording(wordingOf(status).spokenLabel));
}

std::string_view symbol(HostStatus status) {
    return wordingOf(status).symbol;
}

} // namespace WimbraKit
