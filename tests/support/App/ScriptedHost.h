#pragma once

#include "Platform/ServiceDiscovery.h"
#include "WimbraKit/Pairing/PairedHost.h"
#include "WimbraKit/Pairing/PairingInvite.h"
#include "support/ManualExecutor.h"
#include "support/Net/FakeNode.h"

namespace Testing {

/// A host that the test plays against a real viewer, one message at a time. The viewer has dealt with each call by the
/// time it returns, and no time has passed.
class ScriptedHost {
public:
    /// `viewerNode` is the node whose dials it answers.
    ScriptedHost(ManualExecutor& executor, FakeNode& viewerNode, std::string name);

    std::string name;
    Base::UUID id = Base::UUID::random();
    std::string nodeID = makeNodeID();
    std::uint16_t version = 18;
    std::vector<WimbraKit::DisplayInfo> displays{{1, "Display 1", 1920, 1080, 1, true}};
    WimbraKit::HostInfo info{"PC", "Linux PC", 12, 0, 0, true, WimbraKit::HostOS::windows};
    GlissarkNet::PathKind path = GlissarkNet::PathKind::direct;
    /// Where the viewer's connection reaches it on a direct path; where the rig's network finds its service too.
    std::string address = "192.168.1.20:51820";

    [[nodiscard]] std::string ticket() const;
    /// As a viewer keeps it right after pairing.
    [[nodiscard]] WimbraKit::PairedHost record() const;
    [[nodiscard]] WimbraKit::PairingInvite invite() const;
    [[nodiscard]] Platform::DiscoveredService service(bool acceptsPairRequests = true) const;

    // The steps of a connection. `answer` and `failDial` take the viewer's latest dial.

    void answer();
    void failDial(const std::string& reason = "no route to host");
    /// Answers the viewer's pair request and its nonce, and gives the code that a host would show.
    std::string compareCodes();
    void greet();
    void sendPaired();
    /// Sends the display list and the host information.
    void admit();
    /// A frame for `FakeVideoDecoding`, of the first display unless another is named.
    void sendFrame(bool isKeyframe = true, std::uint8_t shade = 1, std::optional<std::uint32_t> displayID = {});
    /// From the dial to the first frame.
    void stream();

    void send(const WimbraKit::Message& message);
    /// Ends the connection cleanly, and with an error.
    void close();
    void drop();

    /// What the viewer has sent since the last call, without its pings.
    std::vector<WimbraKit::Message> received();
    /// The same with them.
    std::vector<WimbraKit::Message> receivedWithPings();

    [[nodiscard]] bool isConnected() const { return ends.host && !ends.host->hasEnded(); }

    /// Both ends of the latest connection.
    MemoryChannel::Pair ends;

private:
    [[nodiscard]] const FakeNode::Dial& latestDial() const;

    ManualExecutor& executor_;
    FakeNode& viewerNode_;
    std::uint32_t sequence_ = 0;
};

} // namespace Testing
