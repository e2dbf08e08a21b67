/*
 * Sorts scroll steps into began and changed, and reports the end through a callback.
 */
#include "Cavuno/Views/Session/ScrollPhases.h"

#include "WimbraKit/Input/AppKitInput.h"

namespace Cavuno {

ScrollPhases::ScrollPhases(Base::Executor& executor, std::function<void()> onEnded)
    : executor_(executor), onEnded_(std::move(onEnded)) {}

unsigned ScrollPhases::step() {
    // Replacing the hold drops the earlier timer, so the end comes 150 ms after the last step.
    ending_ = executor_.postAfter(silence, [this] {
        isInGesture_ = false;
        onEnded_();
    });
    return std::exchange(isInGesture_, true) ? WimbraKit::AppKitInput::changed : WimbraKit::AppKitInput::began;
}

} // namespace Cavuno
