// The allocator of the GNU C library.

#include <malloc.h>

#include "platform/memory.h"

namespace wintext {

// Each thread would otherwise get an arena of its own, and malloc_trim cannot shrink the top of
// any arena but the main one: the request thread's arena would keep its free top, up to a whole
// 64 MiB arena heap, after a huge request. Requests are handled one at a time, so the threads
// never contend for the shared arena.
void shareOneAllocationPool() {
  mallopt(M_ARENA_MAX, 1);
}

// Needed because glibc gives little back by itself after a large request: each time it frees a
// block that it had mapped on its own, it raises the size from which blocks get their own mapping
// to that block's size (up to 32 MiB) and the free heap top it keeps to twice that. After one
// huge line, the next one's buffers come from the heap and stay there, free. malloc_trim releases
// the free top of the heap and every whole free page inside it.
void returnFreeMemory() {
  malloc_trim(0);
}

}  // namespace wintext
