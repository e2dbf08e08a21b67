#pragma once

#include "Cavuno/Viewer/HostBrowser.h"
#include "WimbraKit/Transport/NetworkSearch.h"

#include <functional>

class QWidget;

namespace Cavuno {

/// What the section reads, as bindings, and what its buttons do.
struct NetworkSection {
    std::function<std::vector<DiscoveredHost>()> hosts;
    std::function<WimbraKit::NetworkSearch()> search;
    std::function<void()> onRetry;
    std::function<void(const DiscoveredHost&)> onPair;
};

/// "On This Network": the unpaired computers that have been found, and how the search is going. Main thread only.
QWidget* networkSection(const NetworkSection& section);

} // namespace Cavuno
