#pragma once
// Every write a process makes to its files, counted, so a test can end it at any one of them:
// SQLite's own crash-test way, without root or a mount. SQLite's writes are counted by a file
// system layer made the default for every connection (each xWrite, xTruncate, xSync and
// xDelete); the program's own by the C library's file calls being taken over in the test
// program (write, pwrite, fwrite, copies, renames, removals, links, folders made, files created
// or truncated), which reach them whichever code makes them.
//
// Nothing is counted until a limit is armed, and only in the process that armed it (a forked
// child), so the test's own files are never touched.

#include <cstdint>
#include <functional>

namespace crashtest
{
enum class CutMode_E
{
    // The process ends (_exit) at the n-th write, before it is made.
    Kill,
    // The n-th write that takes space, and every later one, fails with ENOSPC (SQLITE_FULL for
    // SQLite) as a full disk fails them; removals, renames and syncs still go through.
    DiskFull,
    // The power fails at the n-th write that changes what a cut leaves (a sync; a file made,
    // moved, emptied or removed; not a data write, whose loss the next sync decides): every
    // file's writes since its last sync are lost (its content as at that sync), and the process
    // ends. Folder changes are kept as made. Run to its end, the power fails right after.
    PowerCut,
};

// The exit status of a process ended at its n-th write.
constexpr int kCutExitStatus = 86;
// A power cut's operation ran to its end before its n-th write; the power failed right after.
constexpr int kPowerCutAfterEndStatus = 88;

// The power fails now (PowerCut armed): every file as at its last sync.
void cutPowerNow();

// Takes over SQLite's default file system layer; call once before the first connection whose
// writes are to be counted (the harness does).
void installWriteCounting();
// From now on in this process: the n-th write (n >= 1) is cut as `mode` says.
void armWriteCut(CutMode_E mode, int64_t n);
// From now on in this process: before the n-th write, for n = first, first + every, ...,
// `take(n)` runs (its own file calls uncounted) with every other write held back, and the write
// then goes on. What a kill at each of those writes leaves is the files as `take` finds them:
// one run gives them all.
void armWriteSnapshots(int64_t first, int64_t every, std::function<void(int64_t)> take);
// Whether the armed n-th write was reached.
bool writeCutReached();
// Writes counted since the arming.
int64_t writesCounted();
} // namespace crashtest
