#pragma once

#include "Quon/Io/Reactor.h"
#include "Quon/SocketAddress.h"

#include <vector>

namespace Quon {

/// Looks a host name up and calls back on the reactor, with no addresses on failure, unless the hold is released first.
///
/// Asio's resolver would make the reactor's destructor, and so quitting, wait for a name server that does not answer.
Base::Hold resolve(Reactor& reactor, const std::string& host, std::uint16_t port,
                   std::function<void(std::vector<SocketAddress>)> done);

} // namespace Quon
