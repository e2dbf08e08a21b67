#include "WimbraKit/Transport/NetworkSearch.h"

#include "Base/Strings.h"
#include "Base/Text.h"

namespace WimbraKit {

NetworkSearch::NetworkSearch(bool started, std::vector<std::string> found, std::optional<std::int32_t> dnsError,
                             std::optional<std::string> failure) {
    if (!started) {
        state = State::idle;
    } else if (dnsError == policyDenied) {
        state = State::denied;
    } else if (!found.empty()) {
        state = State::found;
        names = std::move(found);
    } else if (failure) {
        state = State::failed;
        this->failure = std::move(*failure);
    } else {
        state = State::searching;
    }
}

std::string NetworkSearch::text() const {
    switch (state) {
    case State::found:
        if (names.size() == 1) {
            return Base::localized("Found: {}", names.front());
        }
        // Two or more computer names, already joined as a list.
        return Base::localized("search.found.many {}", Base::joinedAsList(names));
    case State::failed: return Base::localized("Can’t search this network: {}", failure);
    case State::idle: return Base::localized("iOS will ask for permission to search your local network.");
    case State::searching: return Base::localized("Looking for computers on this network…");
    case State::denied: break;
    }
    return Base::localized(
        "Cavuno can’t search your network. Turn it on in Settings › Privacy & Security › Local Network.");
}

} // namespace WimbraKit
