#pragma once

namespace Base {

/// Has the allocator keep freed memory for reuse, in few pools. Left alone it hands a video frame's buffers back to the
/// kernel and faults them in again for the next frame, which doubles the time that a keyframe takes to cross. It would
/// also give each new thread a pool of its own as long as there are fewer than eight for each processor: the capture
/// and encoder threads of every new stream then leave their freed buffers spread over pools that no frame reuses, and
/// a host whose display mode keeps changing grows without end.
/// A program calls it once, before it starts threads.
void keepFreedMemory();

/// Gives back to the kernel what the allocator keeps free. Once the buffers of a capture are freed, the next capture
/// may be of another size, and no frame would reuse them.
void returnFreedMemory();

} // namespace Base
