#pragma once
// Test programs write thousands of small SQLite transactions, and on a shared disk each commit's
// flush to the platter costs more than the commit itself. No test can see whether a flush
// reached the disk (a killed process leaves its writes in the page cache), so the tests run on
// a file system layer that leaves flushes out; every statement, lock and file is still real.

namespace testenv
{
// Makes the layer SQLite's default for every connection opened afterwards; call once, first.
// With LAPMIRA_TEST_DISK_FLUSHES set in the environment it does nothing.
void skipDiskFlushes();
} // namespace testenv
