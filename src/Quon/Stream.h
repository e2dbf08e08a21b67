#pragma once

#include "Base/Bytes.h"
#include "Base/Task.h"

#include <cstddef>
#include <memory>

namespace Quon {

class StreamState;

// The handles below are cheap to copy, usable from any thread, and keep their connection open. Their tasks may
// outlive them, resume on the awaiting task's executor, and can be cancelled without losing or tearing data.

/// The direction of a stream that the peer writes.
class ReceiveStream {
public:
    /// The next 1 to `sizeLimit` bytes, or none once the peer has finished the stream. What arrived before the peer
    /// closed the connection is still handed out; after that, and at once after a local close, it throws `Error`.
    Base::Task<Base::Bytes> read(std::size_t sizeLimit) const;

private:
    friend class BidirectionalStream;
    explicit ReceiveStream(std::shared_ptr<StreamState> state) : state_(std::move(state)) {}

    std::shared_ptr<StreamState> state_;
};

/// The direction of a stream that this side writes.
class SendStream {
public:
    /// Queues all the bytes in one piece, first waiting while a megabyte is still unacknowledged. Throws `Error`.
    Base::Task<> writeAll(Base::Bytes bytes) const;
    /// Ends this direction after what has been queued.
    void finish() const;

private:
    friend class BidirectionalStream;
    explicit SendStream(std::shared_ptr<StreamState> state) : state_(std::move(state)) {}

    std::shared_ptr<StreamState> state_;
};

/// Ordered, reliable bytes in both directions.
class BidirectionalStream {
public:
    explicit BidirectionalStream(std::shared_ptr<StreamState> state) : state_(std::move(state)) {}

    [[nodiscard]] ReceiveStream receiveSide() const { return ReceiveStream(state_); }
    [[nodiscard]] SendStream sendSide() const { return SendStream(state_); }

private:
    std::shared_ptr<StreamState> state_;
};

} // namespace Quon
