#include "WimbraKit/Support/SingleHost.h"

#include <thread>

namespace WimbraKit::SingleHost {

ProcessIDs survivors(Base::Duration grace, Base::Duration interval, const std::function<ProcessIDs()>& others) {
    const Base::Instant deadline = Base::ContinuousClock::now() + grace;
    ProcessIDs running = others();
    while (!running.empty() && Base::ContinuousClock::now() < deadline) {
        std::this_thread::sleep_for(interval);
        running = others();
    }
    return running;
}

} // namespace WimbraKit::SingleHost
