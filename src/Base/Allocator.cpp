#include "Base/Allocator.h"

#include <malloc.h>

namespace Base {

void keepFreedMemory() {
    // The values at which glibc's own adjustment of the two would end.
    constexpr int largestHeapAllocation = 32 << 20;
    ::mallopt(M_MMAP_THRESHOLD, largestHeapAllocation);
    ::mallopt(M_TRIM_THRESHOLD, 2 * largestHeapAllocation);
    // The main pool and one more, which the threads share.
    ::mallopt(M_ARENA_MAX, 2);
}

void returnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace Base
