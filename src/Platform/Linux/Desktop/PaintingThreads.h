#pragma once

namespace Platform {

/// Starts all the threads of Qt's shared pool, over which it spreads large fills, blends and smooth scalings, and keeps
/// them for the life of the process. Left to itself the pool adds a thread whenever work comes while all of its threads
/// are busy, as when two threads paint at once, and it lets a thread go only after 30 idle seconds, which a window that
/// paints every few seconds never leaves it: so it gains a thread, with the descriptor of its event loop, on every rare
/// overlap, until it is full. Call once, after the application object exists and before anything paints.
void keepPaintingThreads();

} // namespace Platform
