/*
 * Checks who gets into a DesktopHost and what the others can draw from it. A test makes a device,
 * connects it, sends messages as its viewer would, and reads the answers with expect, or looks at
 * history, which still lists what expect has taken. Approval is given directly, by an invite link
 * or by a prompt, and is looked up by the device's node id. The desktop itself is examined too, to
 * show that refused messages had no effect there.
 */
#include "DesktopHost.h"
#include "Platform/Linux/Secrets/SecretServiceKeychain.h"
#include "support/TestKeyring.h"

#include <gmock/gmock.h>

namespace Testing {
namespace {

using namespace WimbraKit;
using testing::Each;
using testing::ElementsAre;
using testing::IsEmpty;
using Outcome = PairRequestGate::Outcome;
using enum MessageType;

TEST(DesktopAccess, EveryServedVersionIsNegotiatedAndTwelveIsClosed) {
    DesktopHost host;
    ViewerDevice device = host.makeApprovedDevice();
    for (const std::uint16_t version : {13, 14, 15, 16, 17, 18, 19, 65535}) {
        const auto viewer = host.connect(device);
        viewer->hello("Tablet", version);
        // The lower of the viewer's version and 18 is agreed on: 16 stays 16, while 19 and 65535
        // both give 18.
        EXPECT_EQ(viewer->expect<Messages::Hello>().protocolVersion, std::min<int>(version, 18));
        const HostInfo info = viewer->expect<Messages::HostInfo>().info;
        EXPECT_EQ(info.modelName, "Linux PC");
        // A viewer of version 13 is told no os, and from 14 on the field is filled.
        EXPECT_EQ(info.os, version >= 14 ? std::optional(HostOS::windows) : std::nullopt);
    }
    const auto viewer = host.connect(device);
    viewer->hello("Tablet", 12);
    viewer->waitUntilClosed();
    // Holds for an empty history as well, so the host may answer with its hello or close without a
    // word.
    EXPECT_THAT(viewer->history(), Each(hello));
}

TEST(DesktopAccess, AStrangerGetsNothingAndMovesNothingWhateverItSendsInWhicheverPhase) {
    DesktopHost host;
    ViewerDevice ownersDevice = host.makeApprovedDevice();
    const auto owner = host.connect(ownersDevice);
    // Fetched by an approved device, so that the stranger's messages name a display that exists.
    // With an invented id they might be refused for that reason alone.
    const std::uint32_t displayID = owner->enter().at(0).id;
    owner->close();
    const Base::Point pointer = host.pointer();

    enum Phase { beforeHello, afterHello, afterRequest, atPrompt };
    int attempt = 0;
    for (const Phase phase : {beforeHello, afterHello, afterRequest, atPrompt}) {
        for (const MessageType type : allMessageTypes) {
            SCOPED_TRACE(fmt::format("{} in phase {}", name(type), static_cast<int>(phase)));
            // The host soon stops listening to a nuisance, and forgets it only when it quits.
            if (attempt++ % PairRequestGate::perPeerLimit == 0) {
                // Due at the first attempt and again after each further perPeerLimit of them. The
                // counter runs on from one phase to the next, as the host's own count would.
                host.restartModel();
            }
            ViewerDevice device = host.makeDevice();
            const auto stranger = host.connect(device);
            if (phase != beforeHello) {
                stranger->hello();
            }
            if (phase == afterRequest) {
                // Stops halfway through pairing, with the nonce received and nothing sent in
                // return, whereas requestPairing goes on until the prompt.
                stranger->send(sampleMessage(pairRequest));
                stranger->expect<Messages::PairNonce>();
            } else if (phase == atPrompt) {
                stranger->requestPairing();
            }
            stranger->send(sampleMessage(type, displayID));
            // Ends the sessions that the message has not: it was the next step, or a datagram that no host reads.
            stranger->send(Messages::SelectDisplay{displayID});
            stranger->waitUntilClosed();
            host.waitFor("the session's end", [&] { return host.model().sessionCount() == 0; });

            // An empty history passes too. The nonce is the one answer that a stranger may get,
            // either from its phase or because the message tried was itself the pair request.
            EXPECT_THAT(stranger->history(), Each(pairNonce));
            EXPECT_EQ(host.pointer(), pointer);
            EXPECT_EQ(host.layouts(), "us");
        }
    }
    EXPECT_FALSE(host.log.contains("Capture started"));
    // With no owner of the clipboard xclip fails, and run throws. Had a stranger's clipboard
    // message been applied, there would be text to print.
    EXPECT_THROW(run(host.display.command({"xclip", "-o", "-selection", "clipboard"})), std::runtime_error);
}

TEST(DesktopAccess, ALinkPairsAndAForgottenDeviceIsCutOffForGood) {
    const TestBus bus;
    // Comes before the keychain is made, which is given no bus and has to find this one through
    // the process.
    bus.useInThisProcess();
    const TestKeyring keyring(bus);
    Platform::SecretServiceKeychain keychain;
    // The host keeps a reference to the keychain, which is therefore declared first and outlives
    // it.
    DesktopHost host({.width = 640, .height = 480}, &keychain);

    ViewerDevice kept = host.makeDevice();
    ViewerDevice forgotten = host.makeDevice();
    for (ViewerDevice* device : {&kept, &forgotten}) {
        host.model().newPairingOffer();
        // Takes the invite through its link and back, so that the written form is tested along
        // with the pairing.
        const PairingInvite invite = PairingInvite::parse(host.model().pairingInvite()->url()).value();
        const auto viewer = device->connect(invite.ticket);
        viewer->hello();
        viewer->pair(invite.token);
        viewer->expect<Messages::HostInfo>();
        EXPECT_THAT(std::span(viewer->history()).first(4), ElementsAre(hello, paired, displayList, hostInfo));
    }

    const auto viewer = host.share(forgotten);
    // Forgotten in the middle of a running session, which has to end at once and not at the next
    // connection.
    host.model().forget(forgotten.nodeID());
    viewer->waitUntilClosed();

    // Builds the host again from what was stored. If forgetting or pairing had changed memory
    // alone, the wrong device would be let in below or the right one turned away.
    host.restart();
    const auto again = host.connect(forgotten);
    again->hello();
    again->send(Messages::Ping{});
    again->waitUntilClosed();
    EXPECT_THAT(again->history(), IsEmpty());
    EXPECT_NO_THROW(std::ignore = host.share(kept));
}

TEST(DesktopAccess, ACodePairsOnlyWhenAllowedAndOneRequestAtATime) {
    DesktopHost host;
    ViewerDevice device = host.makeDevice();
    ViewerDevice other = host.makeDevice();
    // Denied first, then allowed for the same device, which shows that a refusal does not bar a
    // second request.
    for (const Outcome outcome : {Outcome::denied, Outcome::allowed}) {
        const auto viewer = host.connect(device);
        viewer->hello("Laptop");
        const std::string code = viewer->requestPairing();
        host.waitFor("the prompt", [&] { return host.model().pairPrompt->has_value(); });
        EXPECT_EQ(host.model().pairPrompt.get()->code, code);

        // Asks while the first prompt is still open. It must be closed without so much as a nonce,
        // and must not replace the prompt that is resolved below.
        const auto meanwhile = host.connect(other);
        meanwhile->hello();
        meanwhile->send(sampleMessage(pairRequest));
        meanwhile->waitUntilClosed();
        EXPECT_THAT(meanwhile->history(), IsEmpty());

        host.model().resolvePairPrompt(host.model().pairPrompt.get()->id, outcome);
        if (outcome == Outcome::allowed) {
            viewer->watch(viewer->expect<Messages::DisplayList>().displays.at(0).id);
        } else {
            viewer->waitUntilClosed();
            EXPECT_THAT(viewer->history(), ElementsAre(pairNonce));
        }
        // After the denial the device must be missing from the list, and after the approval it
        // must be there.
        EXPECT_EQ(host.model().approvedDevices->contains(device.nodeID()), outcome == Outcome::allowed);
    }
}

} // namespace
} // namespace Testing
