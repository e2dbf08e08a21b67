#pragma once

#include <memory>
#include <string>

struct ssl_ctx_st;

namespace Quon {

/// What the TLS 1.3 connections between nodes and relays have in common. Copies share it.
class TlsContext {
public:
    /// Trusts the system's certificate authorities.
    static TlsContext forNode();
    /// Reads PEM files. Throws `Error` (`system`), naming the file.
    static TlsContext forRelay(const std::string& certificateChainFile, const std::string& keyFile);

    [[nodiscard]] ssl_ctx_st* native() const { return context_.get(); }

private:
    TlsContext();

    std::shared_ptr<ssl_ctx_st> context_;
};

/// The first of the failures that OpenSSL has noted on this thread, in words. Forgets them all.
std::string takeTlsFailure();

} // namespace Quon
