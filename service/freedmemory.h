#pragma once
// Handing memory freed after a whole document was read back to the system. The C
// library keeps freed blocks for reuse, and after a document's tens of MB of texts and
// tree nodes come and go most of that stays resident, scattered among live blocks.

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace freedmemory {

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
