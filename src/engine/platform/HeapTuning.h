#pragma once

namespace hv {

// How the C library's allocator hands memory back. Software GL bins every
// frame's triangles into blocks it frees at the end of the frame; with the
// allocator's default, the freed top of the heap goes back to the system each
// frame and comes back as fresh pages (thousands of page faults a frame on the
// drawing thread). Called once at start-up, before any threads.
namespace HeapTuning {

// Keeps freed memory in the process for reuse instead of returning it every
// time; the peak the game reaches is kept, nothing more. No effect where the C
// library has no such settings.
void keep_freed_memory();

} // namespace HeapTuning

} // namespace hv
