#include "GlissarkNet/VideoReassembler.h"

#include "GlissarkNet/VideoFragmenter.h"

namespace GlissarkNet {
namespace {

// Room for all but the largest keyframes is set aside at once; beyond it a peer has to send the bytes that it
// announces.
constexpr std::size_t maxReservedBytes = 512 * 1024;

} // namespace

VideoReassembler::Result VideoReassembler::receive(Base::ByteView datagram) {
    const auto header = VideoFragmenter::readHeader(datagram);
    if (!header) {
        ++droppedDatagrams_;
        return {};
    }
    if (lastDelivered_ && header->seq <= *lastDelivered_) {
        return {};
    }
    Partial& partial = partials_.try_emplace(header->seq, header->count).first->second;
    if (partial.count() != header->count) {
        ++droppedDatagrams_;
        return {};
    }

    const Base::ByteView slice = datagram.subspan(VideoFragmenter::headerLength);
    if (partial.add(header->index, slice)) {
        bufferedBytes_ += slice.size();
    }
    if (partial.isComplete()) {
        return deliver(header->seq);
    }
    while (partials_.size() > maxPartials || bufferedBytes_ > maxBufferedBytes) {
        takeOldest();
    }
    return {};
}

VideoReassembler::Result VideoReassembler::deliver(std::uint32_t seq) {
    const std::int64_t lostFrames = lastDelivered_ ? seq - *lastDelivered_ - 1 : seq;
    lastDelivered_ = seq;
    while (partials_.begin()->first != seq) {
        takeOldest();
    }
    return {takeOldest().takeFrame(), lostFrames};
}

VideoReassembler::Partial VideoReassembler::takeOldest() {
    Partial oldest = std::move(partials_.extract(partials_.begin()).mapped());
    bufferedBytes_ -= oldest.bytes();
    return oldest;
}

bool VideoReassembler::Partial::add(std::size_t index, Base::ByteView slice) {
    if (chunks_[index]) {
        return false;
    }
    if (received_ == 0) {
        slices_.reserve(std::min(count() * slice.size(), maxReservedBytes));
    }
    chunks_[index] = Chunk{slices_.size(), slice.size()};
    Base::append(slices_, slice);
    isInOrder_ = isInOrder_ && index == received_;
    ++received_;
    return true;
}

Base::Bytes VideoReassembler::Partial::takeFrame() && {
    if (isInOrder_) {
        return std::move(slices_);
    }
    Base::Bytes frame;
    frame.reserve(slices_.size());
    for (const auto& chunk : chunks_) {
        Base::append(frame, Base::ByteView(slices_).subspan(chunk->offset, chunk->length));
    }
    return frame;
}

} // namespace GlissarkNet
