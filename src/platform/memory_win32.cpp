#include "platform/memory.h"

namespace lorvane {

void keep_freed_memory_for_reuse() {
    // Nothing to do: the Windows heap keeps the blocks the program frees for its next allocations
    // (the low-fragmentation heap), and large buffers come from the system as they always have.
}

} // namespace lorvane
