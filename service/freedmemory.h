#pragma once
// Handing memory freed after a whole document was read back to the system. The C
// library keeps freed blocks for reuse, and after a document's tens of MB of texts and
// tree nodes come and go most of that stays resident, scattered among live blocks.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freedmemory {

// Freed memory stays with the program until giveBack(), up to a bound. Left to itself the
// C library hands the top of its heap back whenever a large block is freed and maps it
// again on the next allocation: reading a whole document then pays a page fault for every
// page of its tree, which costs more than building the tree. Blocks up to 32 MiB come
// from the heap, so a document's text and tree reuse the pages the previous one freed.
// Called once at the start of main().
//
// The C library also gives threads heaps of their own, up to eight per core; what one
// thread freed stays in its heap. The program's threads mostly wait (the service's, the
// renderer's, the network's), so a few heaps serve them all, and what stays resident
// does not grow with the machine's core count.
inline void keepUntilGivenBack()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_ARENA_MAX, 4);
#endif
}

// Every thread's free pages go back; a few ms after a large document, nothing otherwise.
inline void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Bodies from this size on are a whole document.
inline constexpr long long kLargeText = 1 << 20;

} // namespace freedmemory
