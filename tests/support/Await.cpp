/*
 * Waits for a condition by running a temporary event loop on the calling thread.
 */
#include "support/Await.h"

namespace Testing {

bool eventually(const std::function<bool()>& condition, Base::Duration timeout) {
    return Base::EventLoop().runUntil(condition, timeout);
}

} // namespace Testing
