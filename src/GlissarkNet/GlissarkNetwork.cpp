/*
 * Turns the configured text into a choice of relays, and that choice into endpoint options.
 * current() sorts the words into usable and rejected URLs and picks the kind from what is left;
 * endpointOptions() later maps the kind to a preset, relay mode and port mapping.
 */
#include "GlissarkNet/GlissarkNetwork.h"

#include "Base/Text.h"
#include "Quon/EndpointOptions.h"
#include "Quon/RelayUrl.h"

namespace GlissarkNet {

std::vector<std::string> GlissarkNetwork::ownRelayURLs(const Platform::ApplicationConfiguration& configuration) {
    const std::string text = configuration.text("GlissarkRelayURLs").value_or("");
    const std::vector<std::string_view> urls = Base::words(text);
    // Copies the words into strings, as the views point into the local `text`.
    return {urls.begin(), urls.end()};
}

GlissarkNetwork GlissarkNetwork::current(const Platform::ApplicationConfiguration& configuration) {
    std::vector<std::string> urls = ownRelayURLs(configuration);
    std::vector<std::string> rejected;
    std::erase_if(urls, [&rejected](const std::string& url) {
        const bool isRelay = Quon::RelayUrl::parse(url).has_value();
        if (!isRelay) {
            rejected.push_back(url);
        }
        return !isRelay;
    });
    // If every word is rejected this is `homeOnly`, never the default relays.
    GlissarkNetwork network = urls.empty() ? homeOnly() : ownRelays(std::move(urls));
    // The rejected words take part in operator==, so networks with equal relays can still differ.
    network.rejectedRelayURLs_ = std::move(rejected);
    return network;
}

Quon::EndpointOptions GlissarkNetwork::endpointOptions(std::optional<Base::Bytes> secretKey,
                                                       std::vector<Base::Bytes> alpns) const {
    Quon::EndpointOptions options{.secretKey = std::move(secretKey), .alpns = std::move(alpns)};
    switch (kind_) {
    case Kind::ownRelays:
        options.preset = Quon::Preset::minimal;
        options.relayMode = Quon::RelayMode::custom(relayURLs_);
        break;
    // Relay mode and port mapping keep the values that the options start with.
    case Kind::defaultRelays: options.preset = Quon::Preset::standard; break;
    case Kind::homeOnly:
        options.preset = Quon::Preset::minimal;
        options.relayMode = Quon::RelayMode::disabled();
        options.portMapping = false;
        break;
    }
    return options;
}

} // namespace GlissarkNet
