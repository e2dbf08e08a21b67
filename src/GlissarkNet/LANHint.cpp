/*
 * Advertises a host on the local network and turns discovered services into addresses that can be
 * dialled. A TXT record is measured before it is handed to the discovery service, at registration
 * and at each update, and failures reported later reach the status handler as numeric codes. The
 * lookup of several services runs the single lookup once per service, all at the same time, and
 * merges the results when the last has ended.
 */
#include "GlissarkNet/LANHint.h"

#include "GlissarkNet/GlissarkNode.h"
#include "WimbraKit/Transport/NetworkSearch.h"

#include <algorithm>

namespace GlissarkNet::LANHint {
namespace {

using Platform::DiscoveryFailure;

constexpr std::int32_t unknownError = -65537;
constexpr std::int32_t badParameter = -65540;
constexpr std::int32_t nameConflict = -65548;

constexpr std::size_t maxEntryLength = 255;
constexpr std::size_t maxRecordLength = 65'535;

/// On the wire each entry is a length byte and "key=value".
Platform::TXTRecord checked(Platform::TXTRecord txt) {
    // A two-byte key with a four-byte value makes an entry of 2 + 1 + 4 = 7 bytes and takes 8 of
    // the record, as its length byte counts there but not towards the 255.
    std::size_t recordLength = 0;
    for (const auto& [key, value] : txt) {
        const std::size_t entryLength = key.size() + 1 + value.size();
        recordLength += 1 + entryLength;
        if (entryLength > maxEntryLength || recordLength > maxRecordLength) {
            throw RegistrationError(badParameter, "The TXT record is too long.");
        }
    }
    return txt;
}

} // namespace

std::int32_t errorCode(const DiscoveryFailure& failure) {
    switch (failure.kind) {
    case DiscoveryFailure::Kind::unavailable: return WimbraKit::NetworkSearch::policyDenied;
    case DiscoveryFailure::Kind::nameConflict: return nameConflict;
    case DiscoveryFailure::Kind::failed: break;
    }
    return unknownError;
}

Advertisement::Advertisement(Platform::ServiceDiscovery& discovery, std::optional<std::string> name, std::uint16_t port,
                             Platform::TXTRecord txt, StatusHandler onStatus) {
    // The callback owns the handler and captures nothing of this object, so it stays valid if the
    // advertisement is moved.
    const auto report = [onStatus = std::move(onStatus)](const std::optional<DiscoveryFailure>& failure) {
        onStatus(failure ? std::optional(RegistrationError(errorCode(*failure), failure->text)) : std::nullopt);
    };
    // `checked` throws before `advertise` is called, so a record that is too long registers
    // nothing.
    registration_ =
        discovery.advertise({std::move(name), std::string(serviceType), port, checked(std::move(txt))}, report);
}

void Advertisement::update(Platform::TXTRecord txt) {
    registration_->update(checked(std::move(txt)));
}

Base::Task<std::optional<std::string>> resolve(Platform::ServiceDiscovery& discovery,
                                               Platform::ServiceEndpoint endpoint, Base::Duration timeout) {
    const Base::Instant deadline = (co_await Base::CurrentContext{}).executor->now() + timeout;
    try {
        // The late handler is empty because an address that comes after the deadline holds nothing
        // to give back.
        co_return co_await GlissarkNode::value(deadline, {}, discovery.resolve(std::move(endpoint)));
    } catch (const DeadlineExceeded&) {
        co_return std::nullopt;
    }
}

Base::Task<std::vector<std::string>> resolve(Platform::ServiceDiscovery& discovery,
                                             std::vector<Platform::ServiceEndpoint> endpoints, Base::Duration timeout) {
    Base::Executor& executor = *(co_await Base::CurrentContext{}).executor;
    // Each task writes only the slot of its own index, which keeps the order of the services
    // whichever lookup ends first. The slots are shared so that a task can still write if this
    // coroutine's frame has gone.
    const auto found = std::make_shared<std::vector<std::optional<std::string>>>(endpoints.size());
    std::vector<Base::TaskHandle> lookups;
    for (std::size_t index = 0; index < endpoints.size(); ++index) {
        lookups.push_back(
            Base::spawn(executor, [&discovery, found, index, endpoint = endpoints[index], timeout]() -> Base::Task<> {
                found->at(index) = co_await resolve(discovery, endpoint, timeout);
            }));
    }
    // All lookups are running by now, so waiting for them in turn takes as long as the slowest,
    // not the sum.
    for (const Base::TaskHandle& lookup : lookups) {
        co_await lookup.finished();
    }
    std::vector<std::string> addresses;
    // Results of A, nothing, B, A give A, B.
    for (const std::optional<std::string>& address : *found) {
        if (address && std::ranges::find(addresses, *address) == addresses.end()) {
            addresses.push_back(*address);
        }
    }
    co_return addresses;
}

} // namespace GlissarkNet::LANHint
