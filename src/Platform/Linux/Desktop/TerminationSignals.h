#pragma once

#include "Base/EventLoop.h"

namespace Platform {

/// Turns SIGINT, SIGTERM and SIGHUP into a call on `loop`, so that the application can give back what it has changed
/// before it ends. The same signal a second time ends it at once. One hold at a time.
Base::Hold onTerminationSignal(Base::EventLoop& loop, std::function<void()> handler);

} // namespace Platform
