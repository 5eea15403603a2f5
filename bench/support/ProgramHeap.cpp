// Every benchmark runs with the heap set up as the program sets it at start-up, so figures
// match what the program does.

#include "Platform/Allocator.h"

namespace
{
const bool g_heapTuned = (plat::tuneAllocator(), true);
}
