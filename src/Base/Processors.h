#pragma once

namespace Base {

/// How many processors this thread may run on, at least one. Thread pools are sized by it: unlike
/// `std::thread::hardware_concurrency`, it counts only the processors that the affinity mask leaves, as `taskset` or a
/// container sets it.
[[nodiscard]] int usableProcessors();

} // namespace Base
