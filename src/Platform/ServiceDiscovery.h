#pragma once

#include "Base/Task.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Platform {

/// The entries of a TXT record. A key that was advertised without a value has an empty one.
using TXTRecord = std::map<std::string, std::string, std::less<>>;

/// Names one advertised service, wherever on the network it is.
struct ServiceEndpoint {
    std::string name;
    std::string type;
    std::string domain = "local";

    auto operator<=>(const ServiceEndpoint&) const = default;
};

struct DiscoveredService {
    ServiceEndpoint endpoint;
    TXTRecord txt;

    bool operator==(const DiscoveredService&) const = default;
};

struct DiscoveryFailure {
    enum class Kind {
        /// The system's discovery service is not running, or will not serve this user.
        unavailable,
        /// Another service has the name.
        nameConflict,
        failed,
    };

    Kind kind = Kind::failed;
    /// Can be shown to the user.
    std::string text;

    bool operator==(const DiscoveryFailure&) const = default;
};

/// DNS service discovery on the local network. Used on the main thread, where its handlers also run: never inline, and
/// never after the registration or hold that they belong to has gone. It outlives those.
class ServiceDiscovery {
public:
    struct Service {
        /// Nothing for the computer's name.
        std::optional<std::string> name;
        std::string type;
        std::uint16_t port = 0;
        TXTRecord txt;

        bool operator==(const Service&) const = default;
    };

    /// Keeps a service advertised until it is destroyed.
    class Registration {
    public:
        virtual ~Registration() = default;
        virtual void update(TXTRecord txt) = 0;
    };

    /// Called with nothing whenever the work has begun to succeed, and with the failure whenever it has stopped.
    using StatusHandler = std::function<void(const std::optional<DiscoveryFailure>&)>;
    using ResultsHandler = std::function<void(const std::vector<DiscoveredService>&)>;

    virtual ~ServiceDiscovery() = default;

    /// Keeps trying: under another name after a conflict, and again when the system's service is back.
    [[nodiscard]] virtual std::unique_ptr<Registration> advertise(Service service, StatusHandler onStatus) = 0;

    /// `onResults` gets the whole list whenever it changes, TXT records included. A service that is seen on several
    /// interfaces is listed once. The search resumes by itself when the system's service is back.
    virtual Base::Hold browse(std::string type, ResultsHandler onResults, StatusHandler onStatus) = 0;

    /// Asks the link at once after a service that the browses of its type have lost, and has them list it again if it
    /// answers soon. One whose records lapsed while it was out of earshot is otherwise long in coming back: it
    /// announces itself rarely, and the system asks after what it has long followed ever more seldom. Each call sends a
    /// question: the caller decides how often.
    virtual void askAfterLost(ServiceEndpoint endpoint) = 0;

    /// The service's IPv4 address and port, as in "192.168.1.20:51820". Nothing on failure, which can take seconds.
    virtual Base::Task<std::optional<std::string>> resolve(ServiceEndpoint endpoint) = 0;
};

} // namespace Platform
