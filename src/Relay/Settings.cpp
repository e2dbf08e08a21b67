#include "Relay/Settings.h"

#include "Quon/RelayUrl.h"

#include <fmt/core.h>

#include <charconv>
#include <stdexcept>

namespace Relay {

const std::string_view usage = R"(Usage: cavuno-relay --listen ADDRESS --certificate FILE --key FILE [OPTION]...

Passes encrypted packets between Cavuno computers that cannot reach each other directly.

  --listen ADDRESS       an IP address and port for TCP and UDP, such as 0.0.0.0:443 or [::]:443; may be repeated
  --certificate FILE     the TLS certificate chain, in PEM
  --key FILE             its private key, in PEM
  --plain                run without TLS, for http:// relay URLs, in place of the two above
  --plain-url URL        the same, when that URL holds a host name or a forwarded address
  --max-connections N    in all (default 10000)
  --max-per-address N    from one IPv4 address or IPv6 /64 network (default 200)
  --login-seconds N      the time that a connection has to prove its key (default 10)
  --help                 show this text
)";

namespace {

template <typename... Args>
[[noreturn]] void reject(fmt::format_string<Args...> format, Args&&... args) {
    throw std::invalid_argument(fmt::format(format, std::forward<Args>(args)...));
}

std::uint32_t positiveNumber(std::string_view option, std::string_view text) {
    std::uint32_t number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (failure != std::errc() || end != text.data() + text.size() || number == 0) {
        reject("{} takes a positive number, not \"{}\"", option, text);
    }
    return number;
}

Quon::SocketAddress listenAddress(std::string_view text) {
    const auto address = Quon::SocketAddress::parse(text);
    if (!address) {
        reject("--listen takes an IP address and a port, not \"{}\"", text);
    }
    return *address;
}

std::string plainAuthorityOf(std::string_view text) {
    const auto url = Quon::RelayUrl::parse(text);
    if (!url || url->usesTls()) {
        reject("--plain-url takes an http:// URL, not \"{}\"", text);
    }
    return url->authority();
}

} // namespace

Settings Settings::fromArguments(std::span<const std::string_view> arguments) {
    Settings settings;
    bool isPlain = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view option = arguments[index];
        const auto value = [&] {
            if (++index == arguments.size()) {
                reject("{} needs a value", option);
            }
            return arguments[index];
        };
        if (option == "--listen") {
            settings.listenAddresses.push_back(listenAddress(value()));
        } else if (option == "--certificate") {
            settings.certificateFile = value();
        } else if (option == "--key") {
            settings.keyFile = value();
        } else if (option == "--plain") {
            isPlain = true;
        } else if (option == "--plain-url") {
            isPlain = true;
            settings.plainAuthority = plainAuthorityOf(value());
        } else if (option == "--max-connections") {
            settings.maxConnections = positiveNumber(option, value());
        } else if (option == "--max-per-address") {
            settings.maxConnectionsPerAddress = positiveNumber(option, value());
        } else if (option == "--login-seconds") {
            settings.loginTimeLimit = std::chrono::seconds(positiveNumber(option, value()));
        } else {
            reject("unknown option \"{}\"", option);
        }
    }

    if (settings.listenAddresses.empty()) {
        reject("--listen is missing");
    }
    if (settings.certificateFile.empty() != isPlain || settings.keyFile.empty() != isPlain) {
        reject("give either --certificate and --key, or --plain");
    }
    return settings;
}

} // namespace Relay
