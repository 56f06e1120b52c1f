#pragma once

namespace tarnvel {

// Gives the heap's free memory back to the system where the allocator can (glibc); elsewhere
// nothing. For long-running processes after a burst of work.
void releaseFreeMemory();

} // namespace tarnvel
