#pragma once

#include "WimbraKit/Input/DesktopKeyboard.h"

#include <functional>

namespace WimbraKit {

/// The keys held on the host, owned by a client session and shared with its window. Main thread only.
struct ModifierLatch {
    /// Sends one message to the host; the session connects it.
    std::function<void(Message)> transport = [](const Message&) {};
    DesktopKeyboard desktop;

    /// Sends the release of every held key.
    void releaseAll() {
        for (Message& release : desktop.releaseAll()) {
            transport(std::move(release));
        }
    }
};

} // namespace WimbraKit
