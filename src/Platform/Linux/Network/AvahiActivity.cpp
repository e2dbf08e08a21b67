/*
 * Sorts Avahi's error codes into the kinds of failure that discovery knows, and passes a status on
 * only when it differs from the one before.
 */
#include "Platform/Linux/Network/AvahiActivity.h"

#include "Base/Strings.h"

#include <avahi-common/error.h>

namespace Platform {
namespace {

DiscoveryFailure::Kind kindOf(int avahiError) {
    switch (avahiError) {
    case AVAHI_ERR_NO_DAEMON:
    case AVAHI_ERR_DISCONNECTED:
    case AVAHI_ERR_ACCESS_DENIED:
    case AVAHI_ERR_NOT_PERMITTED: return DiscoveryFailure::Kind::unavailable;
    case AVAHI_ERR_COLLISION: return DiscoveryFailure::Kind::nameConflict;
    default: return DiscoveryFailure::Kind::failed;
    }
}

} // namespace

void AvahiActivity::report(const std::optional<DiscoveryFailure>& status) {
    // The flag lets the first report through even when it is nullopt, which equals the initial
    // `status_`.
    if (!std::exchange(hasReported_, true) || status != status_) {
        status_ = status;
        onStatus_(status);
    }
}

void AvahiActivity::reportError(int avahiError) {
    report(DiscoveryFailure{kindOf(avahiError), Base::localized("Avahi: {}", avahi_strerror(avahiError))});
}

} // namespace Platform
