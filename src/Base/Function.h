#pragma once

#include <concepts>
#include <memory>
#include <utility>

namespace Base {

/// Work to be done once. Like `std::function<void()>`, but it can own what cannot be copied.
class Job {
public:
    Job() = default;

    template <typename Callable>
        requires(!std::same_as<Callable, Job> && std::invocable<Callable&>)
    Job(Callable callable) : body_(std::make_unique<Holder<Callable>>(std::move(callable))) {}

    void operator()() const { body_->run(); }
    explicit operator bool() const { return body_ != nullptr; }

private:
    struct Body {
        virtual ~Body() = default;
        virtual void run() = 0;
    };

    template <typename Callable>
    struct Holder final : Body {
        explicit Holder(Callable held) : callable(std::move(held)) {}
        void run() override { callable(); }
        Callable callable;
    };

    std::unique_ptr<Body> body_;
};

/// Keeps something in force (a timer, a subscription, a claim) until it is destroyed, replaced or released.
/// As a local it is a scope guard.
class [[nodiscard]] Hold {
public:
    Hold() = default;
    explicit Hold(Job onRelease) : onRelease_(std::move(onRelease)) {}
    Hold(Hold&&) noexcept = default;
    Hold& operator=(Hold&& other) noexcept {
        const Hold former(std::exchange(onRelease_, std::move(other.onRelease_)));
        return *this;
    }
    ~Hold() { release(); }

    void release() {
        if (const Job job = std::move(onRelease_)) {
            job();
        }
    }

    /// Lets go without releasing.
    void dismiss() { onRelease_ = {}; }

    explicit operator bool() const { return static_cast<bool>(onRelease_); }

private:
    Job onRelease_;
};

/// A visitor for `std::visit`, made of lambdas.
template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

/// Owns a C library's object: `CHandle<x264_t, x264_encoder_close>`.
template <auto destroy>
struct CDeleter {
    void operator()(auto* object) const { destroy(object); }
};
template <typename T, auto destroy>
using CHandle = std::unique_ptr<T, CDeleter<destroy>>;

} // namespace Base
