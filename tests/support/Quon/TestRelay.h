#pragma once

#include "Quon/SocketAddress.h"
#include "support/NetworkNamespace.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

namespace Testing {

/// A self-signed certificate with its key.
class RelayCertificate {
public:
    /// `names` as OpenSSL takes them: "IP:127.0.0.1,DNS:localhost".
    explicit RelayCertificate(const std::string& names);

    /// Makes it the whole trust store of this process. Call it before any endpoint is bound.
    void trust() const;
    /// The same for a child process.
    [[nodiscard]] Environment trustingEnvironment() const { return {{"SSL_CERT_FILE", file()}}; }

    [[nodiscard]] std::string file() const { return folder_ / "certificate.pem"; }
    /// The options with which a relay presents it.
    [[nodiscard]] std::vector<std::string> options() const;

private:
    TemporaryFolder folder_;
};

/// A running `cavuno-relay` of this build.
class TestRelay {
public:
    /// Listens on a free port of `ip`. `options` are a certificate's, or "--plain", and any others.
    TestRelay(const NetworkNamespace& computer, const std::string& ip, std::vector<std::string> options);

    void stop();
    /// On the same port as before.
    void start();

    [[nodiscard]] std::string url() const;
    [[nodiscard]] const Quon::SocketAddress& address() const { return address_; }
    [[nodiscard]] Process& process() { return *process_; }

private:
    const NetworkNamespace& computer_;
    const std::vector<std::string> options_;
    Quon::SocketAddress address_;
    std::optional<Process> process_;
};

/// Two homes behind NAT routers, and a server with a relay on the network between them, whose certificate this
/// process trusts.
struct TestInternet {
    // Not from a range for documentation, which port mappers take for a router that is not on the internet.
    static constexpr const char* serverIp = "11.0.0.1";
    static constexpr const char* hostsPublicIp = "11.0.0.2";
    static constexpr const char* viewersPublicIp = "11.0.0.3";

    explicit TestInternet(NatRouter::Mapping mapping = NatRouter::Mapping::stable);

    /// Lets nothing pass directly between the two homes while the hold lasts.
    Base::Hold cutDirectPath() const;

    NetworkSwitch backbone;
    NetworkNamespace server;
    NatRouter hostsHome;
    NatRouter viewersHome;
    RelayCertificate certificate;
    std::optional<TestRelay> relay;
};

} // namespace Testing
