/*
 * Builds the relay side of a test network: a certificate made by the openssl program, a relay
 * process that can be stopped and started again, and two homes that reach each other across a
 * backbone. The relay's address starts with port 0 and is replaced by the one that the process
 * reports, which later starts and the URL then use.
 */
#include "support/Quon/TestRelay.h"

#include "Base/Text.h"

#include <algorithm>
#include <csignal>

namespace Testing {

RelayCertificate::RelayCertificate(const std::string& names) {
    // The key is left unencrypted, so that the relay can load it without a passphrase.
    run({.arguments = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-noenc",
                       "-days", "1", "-subj", "/O=Test relay", "-addext", "subjectAltName=" + names, "-out", file(),
                       "-keyout", folder_ / "key.pem"}});
}

void RelayCertificate::trust() const {
    setenv("SSL_CERT_FILE", file().c_str(), 1);
}

std::vector<std::string> RelayCertificate::options() const {
    return {"--certificate", file(), "--key", folder_ / "key.pem"};
}

TestRelay::TestRelay(const NetworkNamespace& computer, const std::string& ip, std::vector<std::string> options)
    : computer_(computer), options_(std::move(options)), address_(Quon::SocketAddress::fromText(ip + ":0")) {
    start();
}

void TestRelay::start() {
    Command command{{builtProgram("cavuno-relay"), "--listen", address_.text()}};
    command.arguments.insert(command.arguments.end(), options_.begin(), options_.end());
    // Emplacing first destroys any former process, which ends it before the new one tries to take
    // the same port.
    computer_.inside([&] { process_.emplace(command); });
    process_->waitForOutput("listening on ");
    address_ = Quon::SocketAddress::fromText(Base::words(process_->output()).back());
}

void TestRelay::stop() {
    process_->signal(SIGTERM);
    // A relay that SIGTERM simply kills gives 128 + 15 = 143 and fails here, so it has to catch
    // the signal and exit with 0.
    if (process_->wait() != 0) {
        throw std::runtime_error("the relay did not end well: " + process_->errors());
    }
}

std::string TestRelay::url() const {
    const bool isPlain = std::find(options_.begin(), options_.end(), "--plain") != options_.end();
    return (isPlain ? "http://" : "https://") + address_.text();
}

TestInternet::TestInternet(NatRouter::Mapping mapping)
    : hostsHome(backbone, hostsPublicIp, "192.168.1", mapping),
      viewersHome(backbone, viewersPublicIp, "192.168.2", mapping),
      certificate(std::string("IP:") + serverIp) {
    // The server needs its address before the relay can listen on it.
    backbone.plug(server, {"eth0", {std::string(serverIp) + "/24"}});
    certificate.trust();
    relay.emplace(server, serverIp, certificate.options());
}

Base::Hold TestInternet::cutDirectPath() const {
    // The function does nothing; its captures keep both drop rules alive. Each router refuses the
    // other home's public address only, so traffic from the relay's address still passes.
    return Base::Hold([there = hostsHome.router.drop(std::string("ip saddr ") + viewersPublicIp),
                       back = viewersHome.router.drop(std::string("ip saddr ") + hostsPublicIp)] {});
}

} // namespace Testing
