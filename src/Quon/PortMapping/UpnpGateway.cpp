#include "Base/Crypto.h"
#include "Base/Function.h"
#include "Quon/PortMapping/Gateway.h"
#include "Quon/Wire.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

namespace Quon {
namespace {

constexpr int discoveryMilliseconds = 1000;
constexpr int connectedGateway = 1;
constexpr int portIsTaken = 718;
constexpr int onlyPermanentLeases = 725;
constexpr int largestTryCount = 4;

std::uint16_t randomPort() {
    return 1024 + WireReader(Base::randomBytes(2)).integer<std::uint16_t>() % (65'536 - 1024);
}

class UpnpGateway final : public Gateway {
public:
    explicit UpnpGateway(std::uint16_t localPort) : localPort_(localPort), externalPort_(localPort) {}
    UpnpGateway(const UpnpGateway&) = delete;
    ~UpnpGateway() override { FreeUPNPUrls(&urls_); }

    bool discover() {
        const Base::CHandle<UPNPDev, freeUPNPDevlist> devices(
            upnpDiscover(discoveryMilliseconds, nullptr, "", UPNP_LOCAL_PORT_ANY, 0, 2, nullptr));
        return devices &&
               UPNP_GetValidIGD(devices.get(), &urls_, &data_, localIp_.data(), localIp_.size()) == connectedGateway;
    }

    std::optional<Lease> map() override {
        std::array<char, 64> ip{};
        UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, ip.data());
        const auto external = SocketAddress::parse(std::string(ip.data()) + ":0");
        for (int count = 0; external && count < largestTryCount; ++count) {
            switch (addMapping()) {
            case UPNPCOMMAND_SUCCESS: return Lease{external->withPort(externalPort_), wishedLifetime};
            case portIsTaken: externalPort_ = randomPort(); break;
            case onlyPermanentLeases: askedLifetime_ = 0s; break;
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }

    void unmap() override {
        UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, std::to_string(externalPort_).c_str(), "UDP",
                               nullptr);
    }

private:
    int addMapping() {
        return UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, std::to_string(externalPort_).c_str(),
                                   std::to_string(localPort_).c_str(), localIp_.data(), "Cavuno", "UDP", nullptr,
                                   std::to_string(askedLifetime_.count()).c_str());
    }

    const std::uint16_t localPort_;
    std::uint16_t externalPort_;
    std::chrono::seconds askedLifetime_ = wishedLifetime;
    UPNPUrls urls_{};
    IGDdatas data_{};
    std::array<char, 64> localIp_{};
};

} // namespace

std::unique_ptr<Gateway> findUpnpGateway(std::uint16_t localPort) {
    auto gateway = std::make_unique<UpnpGateway>(localPort);
    return gateway->discover() ? std::move(gateway) : nullptr;
}

} // namespace Quon
