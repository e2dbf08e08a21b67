#include "Quon/EndpointOptions.h"

namespace Quon {

RelayMode RelayMode::custom(const std::vector<std::string>& urls) {
    RelayMode mode;
    for (const std::string& url : urls) {
        mode.urls.push_back(RelayUrl::fromText(url));
    }
    return mode;
}

} // namespace Quon
