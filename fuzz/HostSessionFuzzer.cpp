/*
 * Drives a HostRig through a series of steps that the fuzzer's bytes choose, each a move by the
 * user, the system, a connection or a peer's message. The Scenario constructor prepares a display,
 * a pairing offer and a first peer; run plays the steps, checks after each what peers without
 * admission have got, then ends the sessions and compares the rig with its beginning. The checks
 * measure the host against letIn_, the scenario's own record, so a step that lets somebody in has
 * to note it there before the next check.
 */
#include "Base/Log.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "support/App/HostRig.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

// Several peers say whatever they like to one host while its user, its displays and its clock do the same. Whatever
// happens, a peer that nobody let in gets nothing and moves nothing, and in the end the computer is as it was.
//
// Starting a host costs as much as many steps, and libFuzzer lengthens its inputs only slowly. So the corpus holds
// whole stories, from which it takes their length.
namespace {

using namespace Testing;
using namespace WimbraKit;

constexpr int maxSteps = 200;
// Most peers are soon closed, so only the newest are played.
constexpr std::size_t playedPeers = 3;

// Few pixels, because filling pictures would otherwise be most of the work.
const Platform::Display mainDisplay = makeDisplay(1, 192, 108);
const Platform::ScreenMode matchingMode{{1280, 800}, {128, 80}, 60};

// Aborts instead of throwing, so that no handler on the way can swallow a broken promise and
// libFuzzer keeps the input as a crash.
void require(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", promise);
        std::abort();
    }
}

class Scenario {
public:
    explicit Scenario(FuzzedDataProvider& input) : input_(input) {
        rig_.displays.set({mainDisplay});
        // Gives display 1 a second mode beside its current one, so that matching a client's
        // resolution has something to switch to.
        rig_.displays.availableModes[1] = {*rig_.displays.currentMode(1), matchingMode};
        rig_.model().matchesClientResolution = true;
        rig_.model().newPairingOffer();
        addPeer();
    }

    void run() {
        // The second condition matters because an exhausted FuzzedDataProvider answers with the
        // lowest value, and the remaining steps would all be the user's.
        for (int step = 0; step < maxSteps && input_.remaining_bytes() > 0; ++step) {
            switch (pick(8)) {
            case 0: actAsUser(); break;
            case 1: actAsSystem(); break;
            case 2: actAsConnection(); break;
            // Takes 3 to 7, five numbers in eight, so that messages make up the largest share of
            // the steps.
            default: speak(); break;
            }
            // Without a pause, the next step meets the host in the middle of this one.
            if (pick(4) != 0) {
                executor_.runUntilIdle();
            }
            // Runs even if the executor did not, so the promises must also hold while the host is
            // in the middle of something.
            checkStrangers();
        }
        endEverySession();
        checkStrangers();
        checkEverythingIsBack();
    }

private:
    int pick(int count) { return input_.ConsumeIntegralInRange(0, count - 1); }
    // Counts back from the newest: with five peers, a pick of 2 gives peers_[2]. The constructor
    // adds a peer before any step, so the list is never empty here.
    ScriptedViewer& somePeer() {
        return *peers_.rbegin()[pick(static_cast<int>(std::min(peers_.size(), playedPeers)))];
    }

    void addPeer() {
        // True for the first peer, and again once a step has made the model forget the device.
        // Otherwise the same approval serves many peers.
        if (!rig_.model().approvedDevices->contains(approvedDevice_)) {
            letIn_.insert(approvedDevice_ = rig_.approve());
        }
        const std::string nodeID = input_.ConsumeBool() ? approvedDevice_ : "";
        peers_.push_back(&rig_.connect(nodeID, static_cast<HostRig::Route>(pick(3))));
        // Left to chance, few peers would get far.
        if (pick(4) != 0) {
            peers_.back()->hello("Peer", 12 + pick(8));
        }
        // Does not depend on the hello above, so the host may also get this message from a peer
        // that has not introduced itself.
        if (input_.ConsumeBool()) {
            peers_.back()->send(Messages::SelectDisplay{1});
        }
    }

    // Starts from a valid sample and, one time in four, writes input over its payload. The header
    // stays, so the length still fits and the damage reaches the payload's decoder instead of
    // stopping at the framing.
    void speak() {
        MemoryChannel& host = rig_.hostEnd(somePeer());
        const MessageType type = allMessageTypes[pick(allMessageTypes.size())];
        Base::Bytes frame = MessageCodec::encode(sampleMessage(type, pick(3) + 1));
        if (pick(4) == 3) {
            const std::size_t payloadLength = frame.size() - WimbraProtocol::headerLength;
            // Copies no more than the input has left; beyond that the sample's own bytes remain.
            input_.ConsumeData(frame.data() + WimbraProtocol::headerLength, payloadLength);
        }
        host.receiveBytes(frame);
    }

    void actAsConnection() {
        ScriptedViewer& peer = somePeer();
        switch (pick(8)) {
        case 0: requestPairing(peer); break;
        case 1: peer.close(); break;
        case 2: rig_.hostEnd(peer).fail(); break;
        // A toggle: a stall in force is replaced by an empty Hold, and otherwise this peer's
        // channel is stalled. At most one stall is held, and the peer picked for its release need
        // not be the stalled one.
        case 3: stall_ = stall_ ? Base::Hold() : rig_.hostEnd(peer).stall(); break;
        case 4:
            if (const auto invite = rig_.model().pairingInvite()) {
                // Knowing the current token is what entitles a peer, so it is noted whether or not
                // the pairing then succeeds.
                letIn_.insert(peer.nodeID());
                peer.pair(invite->token);
            }
            break;
        default: addPeer();
        }
    }

    static void requestPairing(ScriptedViewer& peer) {
        try {
            peer.requestPairing();
        } catch (const std::exception&) {
            // The host would not hear of it.
        }
    }

    void actAsUser() {
        Cavuno::HostModel& model = rig_.model();
        switch (pick(9)) {
        case 0: answerPrompt(); break;
        case 1: model.forget(somePeer().nodeID()); break;
        case 2: model.disconnect(somePeer().nodeID()); break;
        case 3: model.control().disconnect(); break;
        case 4: model.newPairingOffer(); break;
        case 5: model.sharesWallpaper = input_.ConsumeBool(); break;
        case 6: model.sharesClipboard = input_.ConsumeBool(); break;
        case 7: model.allowsLANPairRequests = input_.ConsumeBool(); break;
        default: model.matchesClientResolution = input_.ConsumeBool();
        }
    }

    // Does nothing without an open prompt. The scenario does not work out which peer the prompt is
    // about, so an approval counts for each one whose channel is held and has not ended. This must
    // come before resolvePairPrompt, since the answer may change which are held.
    void answerPrompt() {
        if (const auto prompt = *rig_.model().pairPrompt) {
            const bool allows = input_.ConsumeBool();
            for (const ScriptedViewer* peer : peers_) {
                if (const MemoryChannel& host = rig_.hostEnd(*peer); allows && host.isHeld() && !host.hasEnded()) {
                    letIn_.insert(peer->nodeID());
                }
            }
            using enum PairRequestGate::Outcome;
            rig_.model().resolvePairPrompt(prompt->id, allows ? allowed : denied);
        }
    }

    void actAsSystem() {
        switch (pick(8)) {
        case 0: executor_.advance(input_.PickValueInArray<Base::Duration>({20ms, 600ms, 3s, 61s})); break;
        // The second display is 64 or 128 wide, so a repeated step can resize it while it stays
        // attached.
        case 1: rig_.displays.set({mainDisplay, makeDisplay(2, 64 << pick(2), 64, 1920)}); break;
        case 2: rig_.displays.set({mainDisplay}); break;
        case 3: rig_.screen.stop(std::runtime_error("broke")); break;
        case 4: rig_.screen.stop(Platform::CaptureStoppedByUser("stopped")); break;
        case 5: rig_.setPermissions(input_.ConsumeBool(), input_.ConsumeBool()); break;
        case 6: rig_.screen.startFailure = input_.ConsumeBool() ? std::optional("refused") : std::nullopt; break;
        // Offers clipboard, picture and sound together; none of it may turn up in a stranger's
        // history.
        default:
            rig_.clipboard.copy("secret");
            rig_.screen.change();
            rig_.soundCapture.deliver();
        }
    }

    void endEverySession() {
        if (input_.ConsumeBool()) {
            rig_.model().shutDown();
        } else {
            // Peers closed by earlier steps are still in the list, so close has to bear a second
            // call.
            std::ranges::for_each(peers_, &ScriptedViewer::close);
        }
    }

    void checkStrangers() {
        bool hasAdmitted = false;
        for (const ScriptedViewer* peer : peers_) {
            const bool isAdmitted = rig_.hostEnd(*peer).isAuthenticated();
            const auto isNonce = [](MessageType type) { return type == MessageType::pairNonce; };
            require(!isAdmitted || letIn_.contains(peer->nodeID()), "only who was let in is admitted");
            require(isAdmitted || std::ranges::all_of(peer->history(), isNonce), "a stranger hears only nonces");
            hasAdmitted = hasAdmitted || isAdmitted;
        }
        // Says something only while nobody is admitted: the fakes record input and captures
        // without naming the peer, so with one admitted they could be that peer's doing.
        require(hasAdmitted || (rig_.input.commands.empty() && rig_.screen.openCount == 0), "strangers move nothing");
    }

    void checkEverythingIsBack() {
        require(rig_.model().sessionCount() == 0 && !*rig_.model().clientName && !*rig_.model().pairPrompt,
                "no session");
        require(rig_.input.heldKeys.empty() && rig_.input.heldButtons.empty(), "no input is held");
        require(rig_.inputSources.selected == FakeInputSources::us, "the layout is back");
        require(!rig_.soundOutputs.muted["speakers"] && !rig_.soundCapture.isCapturing(), "the sound is back");
        // The steps that change the displays keep mainDisplay first, so this entry is the one to
        // compare. The whole display is compared, so a leftover matchingMode would show.
        require(rig_.displays.list().at(0) == mainDisplay, "the mode is back");
        require(rig_.displayAwake.holdCount == 0 && rig_.screen.capturedDisplays().empty(), "nothing is captured");
    }

    FuzzedDataProvider& input_;
    ManualExecutor executor_;
    // Declared after executor_, which it is built on, and therefore destroyed before it.
    HostRig rig_{executor_};
    std::string approvedDevice_;
    // Only grows: forgetting a device does not remove its name, so the check asks who was ever let
    // in.
    std::set<std::string> letIn_;
    // Borrowed from rig_. Closed peers stay, so the checks go on covering them.
    std::vector<ScriptedViewer*> peers_;
    // Declared last, so that a stall still in force is released while the rig exists.
    Base::Hold stall_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Declared first to outlive the Scenario, so that its teardown is silent too.
    const Base::Hold silence = Base::redirectLog([](auto&&...) {});
    FuzzedDataProvider input(data, size);
    Scenario(input).run();
    return 0;
}
