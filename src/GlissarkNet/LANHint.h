#pragma once

#include "Platform/ServiceDiscovery.h"

#include <stdexcept>

/// How a host is found on the local network: it advertises itself, and the viewer turns what it finds into an address
/// to dial. Main thread only.
namespace GlissarkNet::LANHint {

constexpr std::string_view serviceType = "_glissark._udp";

/// The DNS-SD error code of a failure. A discovery service that is off or closed to the user is this system's way of
/// denying the local network, so it gives `NetworkSearch::policyDenied`.
[[nodiscard]] std::int32_t errorCode(const Platform::DiscoveryFailure& failure);

class RegistrationError : public std::runtime_error {
public:
    RegistrationError(std::int32_t code, const std::string& text) : std::runtime_error(text), code(code) {}

    /// A DNS-SD error code.
    std::int32_t code;
};

/// Keeps this host advertised until it is destroyed.
class Advertisement {
public:
    /// Called with nothing whenever the network has taken the registration, and with the error whenever it is refused
    /// or lost. The advertisement keeps trying, so either can follow the other.
    using StatusHandler = std::function<void(const std::optional<RegistrationError>&)>;

    /// Without a name it uses the computer's. Throws `RegistrationError` for entries that fit no TXT record; every
    /// other outcome comes later, through `onStatus`.
    Advertisement(Platform::ServiceDiscovery& discovery, std::optional<std::string> name, std::uint16_t port,
                  Platform::TXTRecord txt, StatusHandler onStatus);

    /// Throws `RegistrationError`, keeping the former record, for entries that fit no TXT record.
    void update(Platform::TXTRecord txt);

private:
    std::unique_ptr<Platform::ServiceDiscovery::Registration> registration_;
};

/// The service's IPv4 address and port, as in "192.168.1.20:51820"; nothing on any failure or after `timeout`.
Base::Task<std::optional<std::string>> resolve(Platform::ServiceDiscovery& discovery,
                                               Platform::ServiceEndpoint endpoint, Base::Duration timeout);
/// The same for several services at once, within the one `timeout`: the addresses found, each once, in the order of
/// the services.
Base::Task<std::vector<std::string>> resolve(Platform::ServiceDiscovery& discovery,
                                             std::vector<Platform::ServiceEndpoint> endpoints, Base::Duration timeout);

} // namespace GlissarkNet::LANHint
