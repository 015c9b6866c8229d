#include "platform/memory.h"

#include <malloc.h>

namespace lorvane {

void keep_freed_memory_for_reuse() {
    // glibc's own ceiling for the first is 32 MiB on 64-bit systems; a larger buffer (a data file of
    // more than 32 MiB) is still mapped and unmapped on its own.
    constexpr int largest_buffer_from_the_heap = 32 * 1024 * 1024;
    constexpr int freed_memory_kept = 64 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, largest_buffer_from_the_heap);
    mallopt(M_TRIM_THRESHOLD, freed_memory_kept);
}

} // namespace lorvane
