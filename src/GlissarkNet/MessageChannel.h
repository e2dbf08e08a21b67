#pragma once

#include "Base/AsyncStream.h"
#include "WimbraKit/Protocol/Message.h"
#include "WimbraKit/Transport/NetworkScope.h"

#include <functional>
#include <stdexcept>

namespace GlissarkNet {

enum class PathKind { direct, relay, unknown };

/// "direct", "relay" or "unknown".
[[nodiscard]] std::string_view rawValue(PathKind kind);
[[nodiscard]] std::optional<PathKind> pathKindFromRawValue(std::string_view text);

class GlissarkNetError : public std::runtime_error {
public:
    enum class Kind { datagramsUnsupported };

    explicit GlissarkNetError(Kind kind) : std::runtime_error("The connection can’t carry datagrams."), kind(kind) {}

    Kind kind;
};

/// Gets the number of video frames just lost, on the network thread. It must not block or throw, and must own what it
/// uses: a call can still be under way when its channel has gone.
using FrameLossHandler = std::function<void(std::int64_t lostFrames)>;

/// Gets an audio frame on the network thread, in the order of arrival. The same rules hold as for a `FrameLossHandler`.
using AudioHandler = std::function<void(WimbraKit::Messages::AudioFrame frame)>;

/// Carries messages to and from one peer: audio and video frames as datagrams, all others in order on one stream.
///
/// Every member may be called from any thread. The channel ends, and closes its connection, when `incoming` ends for
/// any reason or when its last owner lets go. A task that sends keeps the channel alive until its send has returned.
class MessageChannel {
public:
    virtual ~MessageChannel() = default;

    /// For one reader. It ends quietly when either side ends the channel, and otherwise with the failure.
    [[nodiscard]] virtual const Base::AsyncStream<WimbraKit::Message>& incoming() const = 0;

    /// An audio frame that fits no datagram is dropped. A failure is thrown, and does not end the channel.
    virtual Base::Task<> send(WimbraKit::Message message) = 0;
    /// Sends an audio frame as `send` does, but on the calling thread and without waiting. False, with nothing sent,
    /// when it would have to wait or fail: `send` then takes it.
    virtual bool sendAudioAtOnce(const WimbraKit::Messages::AudioFrame& frame) = 0;

    /// Numbers a video frame and cuts it into datagrams. A frame that is refused, by throwing, uses up no number.
    [[nodiscard]] virtual std::vector<Base::Bytes> videoFragments(const WimbraKit::Message& frame) = 0;

    /// Waits while the connection has a backlog, then sends. False for a datagram that the connection finds too large:
    /// give up the rest of its frame.
    virtual Base::Task<bool> sendVideoFragment(Base::Bytes fragment) = 0;

    /// The peer is approved: lifts its payload limit and its authentication deadline.
    virtual void authenticate() = 0;

    /// The user is being asked about the peer: lifts the deadline and keeps the payload limit.
    virtual void holdForPrompt() = 0;

    /// From now on audio frames go to `handler`, and no longer to `incoming`: a player that takes them on any thread
    /// spares each one a change of thread. Nothing happens on a channel that receives no datagrams.
    virtual void divertAudio(AudioHandler handler) = 0;

    /// Ends the channel. `incoming` still hands out what had arrived.
    virtual void cancel() = 0;

    [[nodiscard]] virtual PathKind path() const = 0;
    /// Local only on a direct path.
    [[nodiscard]] virtual WimbraKit::NetworkScope scope() const = 0;
    /// Without port, brackets or zone; nothing unless the path is direct.
    [[nodiscard]] virtual std::optional<std::string> remoteIP() const = 0;
    /// Where a direct path reaches the peer, as "192.0.2.1:7" or "[2001:db8::1]:7": the selected path, or else another
    /// direct one that has answered lately. Nothing while relays alone carry the connection.
    [[nodiscard]] virtual std::optional<std::string> directAddress() const = 0;
    /// For logs: "*ip 192.0.2.1:7, relay https://relay.example".
    [[nodiscard]] virtual std::string pathReport() const = 0;
    [[nodiscard]] virtual std::optional<std::uint64_t> rttMillis() const = 0;
    /// Whether the peer is still there, as far as the connection can tell without asking it: the connection has not
    /// ended, and the peer has been heard from within the last two seconds. A peer that went without a word is known
    /// by this long before the connection gives it up.
    [[nodiscard]] virtual bool isPeerHeard() const = 0;
    /// 64 lower-case hexadecimal digits.
    [[nodiscard]] virtual std::string remoteNodeID() const = 0;
};

} // namespace GlissarkNet
