/*
 * Queues a session's messages and sends them from one coroutine, with a shortcut for sound. `send`
 * puts a message in the queue and wakes `runSender`, whose `sendAll` then takes items until the
 * queue is empty. One mutex guards the queue, the channel pointer, the audio flag and the frame
 * clocks, and it is not held while anything is sent. The shortcut is open only while `runSender`
 * has its channel registered.
 */
#include "Cavuno/Host/Outbox.h"

#include "WimbraKit/Protocol/WimbraProtocol.h"

namespace Cavuno {

using namespace WimbraKit;

namespace {

constexpr Base::Logger logger{Base::hostSubsystem, "capture"};

/// Frames that wait longer than this many have been shed.
constexpr std::size_t mostTimedFrames = 64;

} // namespace

// Turns bits per second into the bytes of 150 ms: 8,000,000 bit/s is 1,000,000 bytes a second,
// which gives a limit of 150,000 bytes.
Outbox::Outbox(int bitRate) : queue_(static_cast<std::size_t>(bitRate) / 8 * 15 / 100, false) {}

// Operations also touch `channel_` and `isSendingAudio_`, which the same mutex guards. They must
// not call `withQueue` or `takeClock` themselves, since the mutex is not recursive.
template <typename Operation>
auto Outbox::withQueue(Operation operation) {
    const std::lock_guard lock(mutex_);
    return operation(queue_);
}

void Outbox::send(Message message) {
    // Sound that the shortcut does not take falls through and is queued like the rest.
    if (const auto* audio = message.as<Messages::AudioFrame>(); audio != nullptr && sendAtOnce(*audio)) {
        return;
    }
    const std::uint64_t now = wallClockMicros();
    if (const Base::StageClock waiting; waiting.isRunning()) {
        if (const auto* frame = message.as<Messages::VideoFrame>()) {
            const std::lock_guard lock(mutex_);
            // Noted before the frame is queued; otherwise the sender could take the frame before
            // its clock is there to be found.
            timedFrames_.push_back({frame->header, waiting});
            if (timedFrames_.size() > mostTimedFrames) {
                timedFrames_.pop_front();
            }
        }
    }
    if (withQueue([&](SendQueue& queue) { return queue.enqueue(std::move(message), now); })) {
        wakeups_.push({});
    }
}

void Outbox::finish() {
    // Without a channel `sendAtOnce` refuses every frame, and the end of the wake-ups then ends
    // the loop in `runSender`.
    withQueue([this](SendQueue&) { channel_.reset(); });
    wakeups_.finish();
}

bool Outbox::sendAtOnce(const Messages::AudioFrame& frame) {
    // The weak pointer is locked under the mutex but used after it is released: the shared pointer
    // keeps the channel alive for the call, and other threads can queue meanwhile.
    const auto channel = withQueue(
        [this](const SendQueue& queue) { return queue.isAudioNext() && !isSendingAudio_ ? channel_.lock() : nullptr; });
    if (!channel || !channel->sendAudioAtOnce(frame)) {
        return false;
    }
    // Tells the queue of a frame that never passed through it. A refused frame is not counted
    // here, because `send` queues it.
    withQueue([](SendQueue& queue) { queue.countSentAudio(); });
    return true;
}

// The message must be a video frame. With clocks noted for frames 1, 2 and 3, of which the queue
// shed 1 and 2, asking for 3 discards the first two and returns the third. A frame without a clock
// empties the list.
std::optional<Base::StageClock> Outbox::takeClock(const Message& message) {
    const VideoFrameHeader& header = message.as<Messages::VideoFrame>()->header;
    const std::lock_guard lock(mutex_);
    while (!timedFrames_.empty()) {
        const TimedFrame front = timedFrames_.front();
        timedFrames_.pop_front();
        if (front.header == header) {
            return front.clock;
        }
    }
    return std::nullopt;
}

// Both shared pointers are parameters of the coroutine, so outbox and channel live at least as
// long as the task.
Base::Task<> Outbox::runSender(std::shared_ptr<Outbox> outbox, std::shared_ptr<GlissarkNet::MessageChannel> channel,
                               std::function<void()> onDrained) {
    outbox->withQueue([&](SendQueue&) { outbox->channel_ = channel; });
    try {
        // One wake-up is enough for many messages, since `sendAll` goes on until the queue has
        // nothing more to give.
        while (co_await outbox->wakeups_.next()) {
            co_await outbox->sendAll(*channel, onDrained);
        }
    } catch (const std::exception&) {
        channel->cancel();
    }
    outbox->withQueue([&](SendQueue&) { outbox->channel_.reset(); });
}

// The queue is asked afresh after every fragment, so that control messages and sound overtake a large frame.
Base::Task<> Outbox::sendAll(GlissarkNet::MessageChannel& channel, const std::function<void()>& onDrained) {
    // The frame being sent, how long it waited, and since when it is being sent.
    std::optional<std::tuple<std::uint64_t, double, Base::StageClock>> stages;
    // Taking the item and setting the flag happen under one lock. Between two locks, `sendAtOnce`
    // could find no sound waiting and overtake the frame just taken.
    const auto take = [this](SendQueue& queue) {
        std::optional<SendQueue::Item> item = queue.next(wallClockMicros());
        const auto* plain = item ? std::get_if<SendQueue::MessageItem>(&*item) : nullptr;
        isSendingAudio_ = plain != nullptr && plain->message.as<Messages::AudioFrame>() != nullptr;
        return item;
    };
    while (auto item = withQueue(take)) {
        if (auto* plain = std::get_if<SendQueue::MessageItem>(&*item)) {
            if (auto* pong = plain->message.as<Messages::Pong>()) {
                // Stamped just before sending, so that the time the pong spent in the queue lies
                // before its reply time.
                pong->replyMicros = wallClockMicros();
            }
            co_await channel.send(std::move(plain->message));
            // Cleared only once the send has completed; until then newer sound has to queue behind
            // this frame.
            withQueue([this](SendQueue&) { isSendingAudio_ = false; });
        } else if (const auto* frame = std::get_if<SendQueue::VideoFrameItem>(&*item)) {
            if (std::optional<Base::StageClock> clock = takeClock(frame->message)) {
                stages.emplace(frame->message.as<Messages::VideoFrame>()->header.ptsMicros, clock->lap(), *clock);
            }
            startFrame(channel, frame->message);
        } else {
            auto& fragment = std::get<SendQueue::VideoFragmentItem>(*item);
            if (!co_await channel.sendVideoFragment(std::move(fragment.datagram))) {
                // A fragment that was not sent makes the rest of its frame useless, so the queue
                // is told to drop it.
                withQueue([](SendQueue& queue) { queue.dropCurrentFrame(); });
            }
            if (fragment.isLast && stages) {
                auto& [frame, waited, clock] = *stages;
                logger.debug("Stages of frame {}: waiting {:.2f} ms, sending {:.2f} ms", frame, waited, clock.lap());
                stages.reset();
            }
            if (fragment.isLast && withQueue([](SendQueue& queue) { return queue.drained(); })) {
                onDrained();
            }
        }
    }
}

void Outbox::startFrame(GlissarkNet::MessageChannel& channel, const Message& frame) {
    std::vector<Base::Bytes> fragments;
    try {
        fragments = channel.videoFragments(frame);
    } catch (const std::exception&) {
        // A frame that cannot be cut is lost, which is no reason to end the session.
    }
    // An empty list is handed over too, so the queue also hears of a frame that could not be cut.
    withQueue([&](SendQueue& queue) { queue.start(std::move(fragments)); });
}

} // namespace Cavuno
