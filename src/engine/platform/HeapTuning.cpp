#include "engine/platform/HeapTuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace hv {

void HeapTuning::keep_freed_memory() {
#if defined(__GLIBC__)
    // Trim the heap's top only past 256 MiB of free space, grow it 64 MiB at a
    // time, and serve blocks under 32 MiB (the most it allows) from the heap
    // rather than from maps of their own that are unmapped again when freed.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_TOP_PAD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

} // namespace hv
