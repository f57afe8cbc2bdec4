#include "kernel/base/allocator.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void tuneAllocator() {
#if defined(__GLIBC__)
  constexpr int kMiB = 1024 * 1024;
  // Blocks up to 32 MB (glibc's ceiling) come from the heaps, which are reused. By default the
  // threshold starts at 128 KB and rises only after such a block is freed, so a computation's
  // arrays are first mapped on their own and each page faults in zeroed.
  mallopt(M_MMAP_THRESHOLD, 32 * kMiB);
  // Freed memory stays with the process for the next computation instead of going back to the
  // system at each free; the heaps grow in steps of 64 MB.
  mallopt(M_TRIM_THRESHOLD, 256 * kMiB);
  mallopt(M_TOP_PAD, 64 * kMiB);
  // Two arenas for all threads. With one for each thread (glibc's default), each arena keeps what
  // its thread freed for itself, and with the heaps reused the peak would climb with every
  // computation in one process: past 600 MB over nine templates, against 240 to 260 MB with two.
  mallopt(M_ARENA_MAX, 2);
#endif
}
