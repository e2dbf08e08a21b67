#pragma once

#include "Base/Bytes.h"

#include <map>

namespace GlissarkNet {

/// Puts video fragments back together. A frame is delivered the moment it is whole, and older ones are then given up.
/// A value owned by one datagram reader.
class VideoReassembler {
public:
    static constexpr std::size_t maxPartials = 8;
    static constexpr std::size_t maxBufferedBytes = 8'388'608;

    struct Result {
        std::optional<Base::Bytes> frame;
        /// How many frames between the last one delivered and this one never will be.
        std::int64_t lostFrames = 0;

        bool operator==(const Result&) const = default;
    };

    [[nodiscard]] Result receive(Base::ByteView datagram);

    /// Datagrams that were malformed or contradicted their frame; late ones and duplicates do not count.
    [[nodiscard]] std::size_t droppedDatagrams() const { return droppedDatagrams_; }
    [[nodiscard]] std::size_t bufferedBytes() const { return bufferedBytes_; }
    [[nodiscard]] std::size_t partialCount() const { return partials_.size(); }

private:
    /// Keeps its slices end to end as they arrive. That is nearly always in order, and then they are the frame already.
    class Partial {
    public:
        explicit Partial(std::size_t count) : chunks_(count) {}

        /// Answers false, changing nothing, for a duplicate.
        bool add(std::size_t index, Base::ByteView slice);
        [[nodiscard]] Base::Bytes takeFrame() &&;

        [[nodiscard]] std::size_t count() const { return chunks_.size(); }
        [[nodiscard]] std::size_t bytes() const { return slices_.size(); }
        [[nodiscard]] bool isComplete() const { return received_ == chunks_.size(); }

    private:
        struct Chunk {
            std::size_t offset;
            std::size_t length;
        };

        std::vector<std::optional<Chunk>> chunks_;
        Base::Bytes slices_;
        std::size_t received_ = 0;
        bool isInOrder_ = true;
    };

    [[nodiscard]] Result deliver(std::uint32_t seq);
    Partial takeOldest();

    std::size_t droppedDatagrams_ = 0;
    std::size_t bufferedBytes_ = 0;
    std::optional<std::uint32_t> lastDelivered_;
    std::map<std::uint32_t, Partial> partials_;
};

} // namespace GlissarkNet
