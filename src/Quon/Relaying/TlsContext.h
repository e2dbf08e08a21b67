#pragma once

#include <memory>
#include <string>

namespace boost::asio::ssl {
class context;
}

namespace Quon {

/// What the TLS 1.3 connections between nodes and relays have in common. Copies share it.
class TlsContext {
public:
    /// Trusts the system's certificate authorities.
    static TlsContext forNode();
    /// Reads PEM files. Throws `Error` (`system`), naming the file.
    static TlsContext forRelay(const std::string& certificateChainFile, const std::string& keyFile);

    [[nodiscard]] boost::asio::ssl::context& native() const { return *context_; }

private:
    explicit TlsContext(std::shared_ptr<boost::asio::ssl::context> context) : context_(std::move(context)) {}

    std::shared_ptr<boost::asio::ssl::context> context_;
};

} // namespace Quon
