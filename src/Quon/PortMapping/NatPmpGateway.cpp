#include "Quon/PortMapping/Gateway.h"

#include <natpmp.h>
#include <poll.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace Quon {
namespace {

// The library would go on asking a router without NAT-PMP for two minutes.
constexpr auto answerTimeLimit = 1s;

/// The IPv4 gateway of the first default route. The library's own search looks at the main thread's network namespace.
std::optional<in_addr_t> defaultGateway() {
    std::ifstream table("/proc/thread-self/net/route");
    for (std::string line; std::getline(table, line);) {
        std::string interface;
        in_addr_t destination = 0;
        in_addr_t gateway = 0;
        if (std::istringstream(line) >> interface >> std::hex >> destination >> gateway && destination == 0 &&
            gateway != 0) {
            return gateway;
        }
    }
    return std::nullopt;
}

class NatPmpGateway final : public Gateway {
public:
    NatPmpGateway(in_addr_t gateway, std::uint16_t localPort)
        : gateway_(gateway), localPort_(localPort), externalPort_(localPort) {}

    std::optional<Lease> map() override {
        const auto address = exchange(sendpublicaddressrequest, NATPMP_RESPTYPE_PUBLICADDRESS);
        const auto mapping = address ? requestMapping(wishedLifetime) : std::nullopt;
        if (!mapping) {
            return std::nullopt;
        }
        externalPort_ = mapping->pnu.newportmapping.mappedpublicport;
        SocketAddress external{.port = externalPort_};
        std::memcpy(external.ip.data(), &address->pnu.publicaddress.addr, sizeof(in_addr));
        return Lease{external, std::chrono::seconds(mapping->pnu.newportmapping.lifetime)};
    }

    void unmap() override {
        externalPort_ = 0;
        requestMapping(0s);
    }

private:
    std::optional<natpmpresp_t> requestMapping(std::chrono::seconds lifetime) const {
        const auto request = [&](natpmp_t* client) {
            return sendnewportmappingrequest(client, NATPMP_PROTOCOL_UDP, localPort_, externalPort_, lifetime.count());
        };
        return exchange(request, NATPMP_RESPTYPE_UDPPORTMAPPING);
    }

    std::optional<natpmpresp_t> exchange(const auto& request, int expectedType) const {
        natpmp_t client{};
        natpmpresp_t response{};
        const bool isSent = initnatpmp(&client, 1, gateway_) == 0 && request(&client) >= 0;
        int result = isSent ? NATPMP_TRYAGAIN : NATPMP_ERR_SENDERR;
        const auto deadline = Base::UptimeClock::now() + answerTimeLimit;
        while (result == NATPMP_TRYAGAIN && Base::UptimeClock::now() < deadline) {
            pollfd readable{.fd = client.s, .events = POLLIN};
            poll(&readable, 1, 50);
            result = readnatpmpresponseorretry(&client, &response);
        }
        closenatpmp(&client);
        return result == 0 && response.type == expectedType ? std::optional(response) : std::nullopt;
    }

    const in_addr_t gateway_;
    const std::uint16_t localPort_;
    std::uint16_t externalPort_;
};

} // namespace

std::unique_ptr<Gateway> findNatPmpGateway(std::uint16_t localPort) {
    const auto gateway = defaultGateway();
    return gateway ? std::make_unique<NatPmpGateway>(*gateway, localPort) : nullptr;
}

} // namespace Quon
