#pragma once

#include "GlissarkNet/GlissarkNetwork.h"
#include "Platform/NetworkInterfaces.h"
#include "Quon/EndpointAddress.h"

namespace GlissarkNet {

/// The ways to a host, at least one: the first is dialled, and the others name further relays to try. A hint that is no
/// address is passed over. Throws `GlissarkNode::NotOnThisNetwork` when `localOnly` leaves no way.
[[nodiscard]] std::vector<Quon::EndpointAddress> dialAddresses(Quon::EndpointAddress host,
                                                               std::span<const std::string> hints, bool localOnly,
                                                               const GlissarkNetwork& network,
                                                               const Platform::NetworkInterfaces& interfaces);

} // namespace GlissarkNet
