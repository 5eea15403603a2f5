#pragma once
// How the program's heap gives memory back to the system.

namespace plat
{
// glibc returns freed memory at the top of the heap to the system as soon as 128 KiB are free,
// and raises its mmap threshold as large blocks come and go. The program frees and rebuilds
// whole session lists, point lists, project records and JSON trees again and again, and every
// rebuild then page-faults its memory back in: a 5,000-row session list took five times as long
// to read after other work as alone. Keeping freed memory (up to a bound) in the heap removes
// that churn. Call once, before the first allocation that matters.
void tuneAllocator();
} // namespace plat
