#pragma once

#include "Base/Bytes.h"
#include "Platform/ApplicationConfiguration.h"

namespace Quon {
struct EndpointOptions;
}

namespace GlissarkNet {

/// Which relays a node uses, fixed for its life. A plain value.
class GlissarkNetwork {
public:
    enum class Kind { ownRelays, defaultRelays, homeOnly };

    [[nodiscard]] static GlissarkNetwork ownRelays(std::vector<std::string> urls) {
        return {Kind::ownRelays, std::move(urls)};
    }
    /// Whatever the connectivity layer uses by default.
    [[nodiscard]] static GlissarkNetwork defaultRelays() { return {Kind::defaultRelays, {}}; }
    /// No relay and no port mapping: direct addresses only.
    [[nodiscard]] static GlissarkNetwork homeOnly() { return {Kind::homeOnly, {}}; }

    /// The words of "GlissarkRelayURLs", unchecked.
    [[nodiscard]] static std::vector<std::string> ownRelayURLs(const Platform::ApplicationConfiguration& configuration);
    /// The configured relays, or `homeOnly` when there are none. Words that are no relay URL are left out, so that a
    /// typing error costs the relay and not the local network; `rejectedRelayURLs` keeps them to be shown.
    [[nodiscard]] static GlissarkNetwork current(const Platform::ApplicationConfiguration& configuration);

    [[nodiscard]] Kind kind() const { return kind_; }
    /// Empty unless the kind is `ownRelays`.
    [[nodiscard]] const std::vector<std::string>& relayURLs() const { return relayURLs_; }
    [[nodiscard]] bool usesRelays() const { return kind_ != Kind::homeOnly; }
    /// What `current` left out.
    [[nodiscard]] const std::vector<std::string>& rejectedRelayURLs() const { return rejectedRelayURLs_; }

    /// Throws `Quon::Error` for a relay URL that cannot be used.
    [[nodiscard]] Quon::EndpointOptions endpointOptions(std::optional<Base::Bytes> secretKey,
                                                        std::vector<Base::Bytes> alpns) const;

    bool operator==(const GlissarkNetwork&) const = default;

private:
    GlissarkNetwork(Kind kind, std::vector<std::string> urls) : kind_(kind), relayURLs_(std::move(urls)) {}

    Kind kind_;
    std::vector<std::string> relayURLs_;
    std::vector<std::string> rejectedRelayURLs_;
};

} // namespace GlissarkNet
