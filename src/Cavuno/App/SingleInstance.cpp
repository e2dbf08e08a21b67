#include "Cavuno/App/SingleInstance.h"

#include "WimbraKit/Support/FileLog.h"
#include "WimbraKit/Support/SingleHost.h"

#include <fmt/core.h>

namespace Cavuno {
namespace {

constexpr auto grace = 3s;
constexpr auto pollInterval = 100ms;

} // namespace

bool enforceSingleInstance(Platform::Instances& instances, const Platform::Folders& folders,
                           const Platform::Instances::Links& links) {
    if (std::getenv("WIMBRA_HOST_FIXTURE") != nullptr) {
        return true;
    }
    // The older one is asked at first sight, so that the user does not wait out the grace for a window. Should it be
    // quitting, this one goes on and opens the links itself.
    bool hasActivated = false;
    const WimbraKit::SingleHost::ProcessIDs survivors = WimbraKit::SingleHost::survivors(grace, pollInterval, [&] {
        const std::vector<std::int32_t> older = instances.older();
        hasActivated = hasActivated || (!older.empty() && instances.activateOldest(links));
        return older;
    });
    if (survivors.empty()) {
        return true;
    }
    WimbraKit::FileLog log = WimbraKit::FileLog::named("host", folders);
    log.write(
        fmt::format("another Cavuno Host (pid {}) is running with the same node key; quitting", survivors.front()),
        Base::WallClock::now());
    log.flush();
    return false;
}

} // namespace Cavuno
