#pragma once

#include "Base/AsyncStream.h"

namespace GlissarkNet {

/// A stream of values whose producer stops when this is destroyed. Owned by the one task that reads it.
template <typename T>
class [[nodiscard]] Subscription {
public:
    explicit Subscription(Base::AsyncStream<T> values, Base::Hold producer = {})
        : values_(values), production_([values, producer = std::move(producer)]() mutable {
              values.finish();
              producer.release();
          }) {}

    /// The next value, or nothing at the end.
    Base::Task<std::optional<T>> next() const { return values_.next(); }

private:
    Base::AsyncStream<T> values_;
    Base::Hold production_;
};

} // namespace GlissarkNet
