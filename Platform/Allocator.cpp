#include "Platform/Allocator.h"

#include <malloc.h>

namespace plat
{
void tuneAllocator()
{
    // Freed memory stays in the heap until this much lies unused at its top.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Each time the heap grows, it grows by this much more, so a list that doubles does not
    // call the kernel for every step.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    // A fixed threshold (setting it stops glibc from moving it): blocks below it come from the
    // heap and are kept; larger ones are mapped and unmapped on their own.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}
} // namespace plat
