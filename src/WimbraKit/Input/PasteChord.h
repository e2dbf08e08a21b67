#pragma once

#include "WimbraKit/Input/HIDUsage.h"
#include "WimbraKit/Protocol/Message.h"

#include <set>

namespace WimbraKit {

/// Spots Command+V among a viewer's outgoing messages, so that it can offer its clipboard just before the host pastes.
class PasteChord {
public:
    static constexpr std::uint16_t vKey = HIDUsage::letter('V');

    /// Takes every outgoing message, in order.
    [[nodiscard]] bool isPaste(const Message& message);
    void reset() { held_.clear(); }

private:
    std::set<std::uint16_t> held_;
};

} // namespace WimbraKit
