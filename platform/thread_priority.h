#pragma once

namespace platform {

/// Lowers the calling thread's priority for work nobody waits for: the idle I/O class, so its
/// reads wait for every other reader of the disk, and the lowest CPU priority (nice 19). Only this
/// thread changes; what the system doesn't let it lower stays as it was.
void lowerThisThreadsPriority();

/// Names the calling thread `name` (at most 15 bytes are kept) where ps, top and debuggers show
/// it.
void nameThisThread(const char* name);

}  // namespace platform
