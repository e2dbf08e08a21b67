#pragma once

#include "Cavuno/Viewer/ClientEnvironment.h"
#include "WimbraKit/Protocol/Message.h"

namespace Cavuno {

/// What this viewer tells hosts about itself and its wishes. The viewer's model owns it; main thread only.
class ClientProfile {
public:
    explicit ClientProfile(const ClientEnvironment& environment) : environment_(environment) {}

    /// The first call reads the device's UUID from the keychain, or makes one.
    [[nodiscard]] WimbraKit::Messages::Hello hello();

    /// As much of the request as a host of that version understands; nothing for one that takes none.
    [[nodiscard]] std::optional<WimbraKit::VideoRequest> videoRequest(std::uint16_t hostVersion);

    [[nodiscard]] WimbraKit::AudioRoute audioRoute() const;

private:
    const ClientEnvironment& environment_;
    std::optional<Base::UUID> deviceID_;
    /// Kept from the first request, since this computer's own host role may switch the display's mode later.
    std::optional<WimbraKit::VideoRequest> baseVideoRequest_;
};

} // namespace Cavuno
