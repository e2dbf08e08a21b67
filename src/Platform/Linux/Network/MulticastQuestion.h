#pragma once

#include "Base/Bytes.h"
#include "Platform/ServiceDiscovery.h"

#include <optional>
#include <string>

namespace Platform {

/// A multicast DNS query for a service's SRV and TXT records, as any querier on the link may send one: no flags, no
/// known answers, and a multicast answer asked for. Nothing when the service's name does not fit in DNS labels.
/// `endpoint` is as Avahi hands it over: the instance name as it reads, the type and domain with dots escaped.
[[nodiscard]] std::optional<Base::Bytes> serviceQuestion(const ServiceEndpoint& endpoint);

enum class IPVersion { v4, v6 };

/// Sends `question` to the multicast DNS group on one interface, from the mDNS port, so that the service answers by
/// multicast and every cache on the link takes its answer, the system daemon's included. The socket lives only for
/// this and reads nothing, so it takes none of what is meant for the daemon. Gives the reason when it fails.
std::optional<std::string> askOnLink(Base::ByteView question, unsigned interfaceIndex, IPVersion version);

} // namespace Platform
