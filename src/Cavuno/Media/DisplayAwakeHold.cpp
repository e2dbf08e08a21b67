/*
 * Counts the holders and keeps a single assertion for all of them, released when the count returns
 * to zero.
 */
#include "Cavuno/Media/DisplayAwakeHold.h"

#include "Base/Log.h"

#include <algorithm>

namespace Cavuno {
namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "power"};

}

void DisplayAwakeHold::updateDisplayAwake(bool wasHeld, bool isHeld) {
    if (wasHeld == isHeld) {
        return;
    }
    holdCount_ = std::max(0, holdCount_ + (isHeld ? 1 : -1));
    if (holdCount_ == 0) {
        assertion_.release();
    } else if (!assertion_) {
        // After a failure `assertion_` stays empty, so the next change that leaves a holder tries
        // again.
        try {
            assertion_ = awake_.hold("Cavuno session");
        } catch (const std::exception& error) {
            logger.error("Can't keep the display awake: {}", error.what());
        }
    }
}

} // namespace Cavuno
