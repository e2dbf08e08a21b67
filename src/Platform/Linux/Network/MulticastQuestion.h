#pragma once

#include "Base/Bytes.h"
#include "Base/FileDescriptor.h"
#include "Platform/ServiceDiscovery.h"

#include <optional>
#include <string>

namespace Platform {

/// A multicast DNS query for a service's SRV and TXT records, as any querier on the link may send one: no flags, no
/// known answers, and a multicast answer asked for. Nothing when the service's name does not fit in DNS labels.
/// `endpoint` is as Avahi hands it over: the instance name as it reads, the type and domain with dots escaped.
[[nodiscard]] std::optional<Base::Bytes> serviceQuestion(const ServiceEndpoint& endpoint);

enum class IPVersion { v4, v6 };

/// A socket to ask the link from: bound to the mDNS port beside the system daemon, which holds it too, so that the
/// service answers by multicast and every cache on the link takes its answer, the daemon's included. It is connected to
/// the group on one interface as soon as it is bound: the kernel hands unicast sent to a shared port to the newest
/// socket bound to it, but never to a connected one whose peer sent none of it, and the group sends nothing. So it
/// takes none of what is meant for the daemon, and it joins no group, so no multicast either.
class QuestionSocket {
public:
    QuestionSocket(unsigned interfaceIndex, IPVersion version);

    /// Why it cannot ask, if it cannot.
    [[nodiscard]] const std::optional<std::string>& failure() const { return failure_; }
    /// Gives the reason when it fails.
    std::optional<std::string> send(Base::ByteView question) const;
    [[nodiscard]] int get() const { return socket_.get(); }

private:
    Base::FileDescriptor socket_;
    std::optional<std::string> failure_;
};

/// Sends `question` to the multicast DNS group on one interface from a `QuestionSocket` that lives only for this.
/// Gives the reason when it fails.
std::optional<std::string> askOnLink(Base::ByteView question, unsigned interfaceIndex, IPVersion version);

} // namespace Platform
