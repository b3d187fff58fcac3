// Read first by every unit of the browser build. musl's <limits.h> (emscripten's C
// library) names the memory page size PAGE_SIZE, a macro that would eat the
// engine's own constants of that name; with the header read once here and the
// macro gone, later includes of it change nothing.
#pragma once
#include <limits.h>
#undef PAGE_SIZE
