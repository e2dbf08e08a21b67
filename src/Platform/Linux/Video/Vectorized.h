#pragma once

namespace Platform {
namespace Detail {

template <auto loop>
[[gnu::target("avx2")]] auto withAVX2(auto... arguments) {
    return loop(arguments...);
}

} // namespace Detail

/// Calls `loop`, an always-inline function written for the compiler's vectoriser, in the best form that this processor
/// can run. (`target_clones` would do the same, but its resolver runs too early for the thread sanitizer.)
template <auto loop>
auto vectorized(auto... arguments) {
    return __builtin_cpu_supports("avx2") ? Detail::withAVX2<loop>(arguments...) : loop(arguments...);
}

} // namespace Platform
