#pragma once

#include "Base/Bytes.h"

namespace WimbraKit {

/// A slot for one small blob, read whole and written whole. Every operation may throw.
class SecureStorage {
public:
    virtual ~SecureStorage() = default;

    /// Nothing when nothing is stored.
    [[nodiscard]] virtual std::optional<Base::Bytes> read() = 0;
    virtual void write(Base::ByteView bytes) = 0;

    /// Whether reading or writing now would have to wait for the user to unlock the storage.
    [[nodiscard]] virtual bool isLocked() { return false; }
};

/// Storage that lasts as long as the object and never fails. Used from one thread at a time.
class MemoryStorage final : public SecureStorage {
public:
    explicit MemoryStorage(std::optional<Base::Bytes> data = std::nullopt) : data(std::move(data)) {}

    [[nodiscard]] std::optional<Base::Bytes> read() override { return data; }
    void write(Base::ByteView bytes) override { data = Base::toBytes(bytes); }

    std::optional<Base::Bytes> data;
};

} // namespace WimbraKit
