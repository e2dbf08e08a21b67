/*
 * Closes a descriptor exactly once, by moving ownership between objects and leaving -1 behind.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace Base {

/// Owns a file descriptor, or none when it is negative.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
    // Taken by value: after the swap `other` holds the former descriptor and closes it on its way
    // out.
    FileDescriptor& operator=(FileDescriptor other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    ~FileDescriptor() {
        // Zero is a valid descriptor, so only negative values mean none.
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }

    [[nodiscard]] int get() const { return descriptor_; }
    // The caller must close what it gets; the destructor will no longer do so.
    [[nodiscard]] int release() { return std::exchange(descriptor_, -1); }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_ = -1;
};

} // namespace Base
