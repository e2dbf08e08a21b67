/*
 * Turns the fuzzer's bytes into a session between the real viewer model and a scripted host, on a
 * clock that is moved by hand. After one of three ways to start, each step either lets the host
 * speak or acts for the user, the network or the clock; then the executor runs until idle and the
 * invariants are checked. Two flags keep the fuzzer's own account of what the viewer may believe.
 * Once the input is used up, the session must fail in bounded time.
 */
#include "Base/Log.h"
#include "GlissarkNet/DatagramWriter.h"
#include "WimbraKit/Protocol/MessageCodec.h"
#include "support/App/ViewerRig.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

// A host says anything in any order while the user clicks, starts sessions afresh and time passes. Whatever happens,
// the viewer trusts no host that has not said the pinned hello, pairs by code only once the user has confirmed, leaves
// no connection open behind a session that it has replaced, and never waits for ever.
namespace {

using namespace WimbraKit;
namespace States = Cavuno::SessionStates;

// Unlike assert, this also holds in builds that define NDEBUG.
void require(bool invariant) {
    if (!invariant) {
        std::abort();
    }
}

class Play {
public:
    Play(const std::uint8_t* data, std::size_t size) : input_(data, size) {}

    void run() {
        start();
        while (input_.remaining_bytes() > 0) {
            // The choice itself uses up input, so the loop ends even when the chosen step reads
            // nothing.
            input_.ConsumeBool() ? say(nextMessage()) : act();
            executor_.runUntilIdle();
            // Each check is an implication: being admitted requires a greeting, streaming requires
            // being admitted, and a stored pairing requires that pairing was allowed.
            require(!session().isAdmitted() || hasGreeted_);
            require(!session().state().as<States::Streaming>() || session().isAdmitted());
            require(mayBePaired_ || rig_.model().pairedHosts().hosts->empty());
        }
        // With nobody speaking or acting any more, only the viewer's own timeouts can end the
        // session. Time moves in steps of two seconds, and two minutes is the most it may take.
        for (const Base::Instant limit = executor_.now() + 2min; !session().state().as<States::Failed>();) {
            require(executor_.now() < limit);
            executor_.advance(2s);
        }
        require(!host_.isConnected());
    }

private:
    Cavuno::ClientSession& session() { return *rig_.model().session(); }

    template <typename Integer>
    Integer any() {
        return input_.ConsumeIntegral<Integer>();
    }
    int upTo(int largest) { return input_.ConsumeIntegralInRange(0, largest); }
    std::uint32_t displayID() { return static_cast<std::uint32_t>(upTo(3)); }
    Base::Bytes bytes() { return Base::toBytes(input_.ConsumeRandomLengthString(256)); }

    void start() {
        switch (upTo(2)) {
        case 0: rig_.model().connect(host_.record()); break;
        case 1: rig_.model().pair(host_.invite()); break;
        default:
            // A host that was merely discovered may be stored only after its code is confirmed.
            // The other two ways start from a record or an invitation, so the flag stays true for
            // them.
            mayBePaired_ = false;
            rig_.advertise({host_.service()});
            rig_.model().pairDiscovered(rig_.model().hosts().at(0));
        }
        host_.answer();
    }

    /// Mostly messages that lead somewhere, since the fuzzer cannot guess a UUID or a ticket.
    std::optional<Message> nextMessage() {
        switch (upTo(9)) {
        // The version lies between 12 and 19, so the viewer meets differing ones.
        case 0: return Messages::Hello{host_.id, "PC", static_cast<std::uint16_t>(19 - upTo(7))};
        case 1: return Messages::PairNonce{Base::Bytes(32)};
        case 2: return Messages::Paired{host_.ticket()};
        // Both IDs come from the same four values, so they may be equal, and video frames often
        // name a listed display.
        case 3: return Messages::DisplayList{{{displayID()}, {displayID(), "", any<std::uint32_t>(), 1, 1, true}}};
        case 4: return Messages::HostInfo{host_.info};
        case 5: {
            const VideoFrameHeader header{displayID(), 0, any<std::uint64_t>(), input_.ConsumeBool()};
            return Messages::VideoFrame{header, Testing::fakeVideoData(header.isKeyframe, any<std::uint8_t>())};
        }
        case 6: return Messages::AudioFrame{{any<std::uint8_t>(), any<std::uint64_t>()}, {50}};
        case 7: return Messages::Pong{0, any<std::uint64_t>(), any<std::uint64_t>()};
        default:
            try {
                const MessageType type = input_.PickValueInArray(allMessageTypes);
                return MessageCodec::decodePayload(type, bytes());
            } catch (const MessageCodecError&) {
                return std::nullopt;
            }
        }
    }

    void say(const std::optional<Message>& message) {
        // Sound comes as a datagram, and never on the stream.
        if (const auto* audio = message ? message->as<Messages::AudioFrame>() : nullptr) {
            if (const auto forms = GlissarkNet::DatagramWriter::audioDatagrams(*audio, 1150); !forms.empty()) {
                host_.ends.viewer->receiveDatagram(forms.front());
            }
        } else if (message && host_.ends.viewer->incoming().push(*message)) {
            const auto* hello = message->as<Messages::Hello>();
            // Counts only a hello that the queue accepted and that carries the pinned host's ID.
            // Later messages do not take the greeting back.
            hasGreeted_ = hasGreeted_ || (hello && hello->deviceID == host_.id);
        }
    }

    void act() {
        switch (upTo(10)) {
        case 0: executor_.advance(upTo(255) * 50ms); break;
        case 1: host_.drop(); break;
        case 2: host_.close(); break;
        case 3: answerDial(); break;
        case 4:
            // Noted before confirming, while the code can still be seen. Confirming when there is
            // no code must not allow a pairing.
            mayBePaired_ = mayBePaired_ || session().pairCode();
            session().confirmPairCode();
            break;
        case 5: session().retry(); break;
        case 6: session().cycleDisplay(any<int>()); break;
        // Halving before adding one keeps the count between 1 and 2^31, so it is never zero and
        // never wraps.
        case 7: rig_.node->dials.back().onFrameLoss(1 + any<std::uint32_t>() / 2); break;
        case 8: session().send(Messages::Pause{}); break;
        case 9:
            // Whatever the session is doing, a new one takes its place.
            rig_.model().connect(host_.record());
            require(!host_.isConnected());
            hasGreeted_ = false;
            break;
        default:
            if (rig_.soundPlayback.isPlaying()) {
                rig_.soundPlayback.pull();
            }
        }
    }

    void answerDial() {
        // An outcome is settled only once, so a dial that already has one is left alone.
        if (rig_.node->dials.back().outcome.isSettled()) {
            return;
        }
        if (session().state().as<States::Failed>() || input_.ConsumeBool()) {
            host_.failDial();
        } else {
            // A fresh connection has to greet for itself; the hello of an earlier one does not
            // count.
            hasGreeted_ = false;
            host_.answer();
        }
    }

    // The order matters: the rig is built on the executor and the host by the rig, and they are
    // destroyed the other way round.
    FuzzedDataProvider input_;
    Testing::ManualExecutor executor_;
    Testing::ViewerRig rig_{executor_};
    Testing::ScriptedHost host_ = rig_.makeHost();
    bool hasGreeted_ = false;
    bool mayBePaired_ = true;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Log output is discarded for as long as this hold lives, which is the whole run.
    const Base::Hold quiet = Base::redirectLog([](auto&&...) {});
    Play(data, size).run();
    return 0;
}
