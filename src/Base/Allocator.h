#pragma once

namespace Base {

/// Has the allocator keep freed memory for reuse. Left alone it hands a video frame's buffers back to the kernel and
/// faults them in again for the next frame, which doubles the time that a keyframe takes to cross.
/// A program calls it once, before it starts threads.
void keepFreedMemory();

} // namespace Base
