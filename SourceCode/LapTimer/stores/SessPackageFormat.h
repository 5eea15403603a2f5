#pragma once
// The session package (.lqzx): a plain ZIP archive whose root holds, for each session n (its
// position in the package, not its id), bcn_n.bcn or bcn_n.bcns, sess_n.db, sana_n.db,
// summary_n.txt and, for a rally, roadbook_n.txt. The texts are UTF-16LE with a byte-order mark
// and CR LF line ends; their numbers are written with a '.' whatever the user's locale.
// A package comes from outside: whatever reads one checks its names, databases and values.

#include "Roadbook.h"
#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

class CLocalTrackDb;

// "<kind>_<n>.<extension>" as the package names its entries.
CString packageEntryName(const wchar_t* kind, int n, const wchar_t* extension);

// Whether `name` may be one of the package's entries: plain ASCII at the archive's root in one
// of the entry name forms above. Anything else is refused by the unpacking.
bool isPackageEntryName(const CString& name);

// Whether `name` can stand as one file name inside a folder: not empty, no separator, no "..",
// no control character. Names that fail are never joined to a folder.
bool isPlainFileName(const CString& name);

// The summary text of one session. `roadbookName` is written only for a rally and when not
// empty. The driver is "--" unless asked for and not empty; the note is empty unless asked for.
CString makeSessionSummaryText(const SessList_S& session, bool includeDriver, bool includeNote,
                               const CString& roadbookName);
// One "name]},{[note" line per row, each ending with CR LF; empty for no rows.
CString makeRoadbookText(const Roadbook_S* rows, int count);

// Creates (replacing) `path` and writes `text` as UTF-16LE after the byte-order mark; an empty
// text leaves a file of zero bytes. False when the file cannot be created or written, with `err`
// (when given) its errno.
bool writeUnicodeTextFile(const CString& path, const CString& text, int* err = nullptr);

// The display name of a roadbook session, kept in <data>/RallyBeacon/<sName>.txt (first line
// exactly "roadbook_name", second line the name); the sName itself when there is no such file,
// its name is empty or the sName cannot stand as a file name.
CString getRoadbookName(const CString& name);

// Copies a database that other connections may be writing through SQLite's backup API, so the
// copy is a consistent snapshot. The source is opened read-only (a missing file is not created).
// An existing target is replaced; a failed copy leaves no target behind.
bool copyDatabaseFile(const CString& source, const CString& target);

// Whether a database from a package may join the workspace: it opens read-only as SQLite, its
// quick check passes, no journal or write-ahead log lies beside it and its schema holds only
// tables and indexes (no trigger or view that would run when the program uses it).
bool isSafePackageDatabase(const CString& path);

// plat::moveFileNoReplace on the program's wide paths: never over a file, and the moved file and
// its folder on the disk before true comes back.
bool moveFileNoReplace(const CString& source, const CString& target, int* error = nullptr);

// <workspace>/sessions, where the session files lie.
CString getSessionsFolder();
// <data>/maps/bcns, the local tracks' gate files.
CString getBcnsFolder();
// <data>/RallyBeacon, the rally gate files and roadbook names.
CString getRallyFolder();

// The local track whose gate file (<bcnsFolder>/<id>.bcns, by default <data>/maps/bcns) holds
// exactly these lines, the lowest such id first; with a name, only a track of that fName counts.
// 0 when none matches or the list is empty.
int findTrackByBcnsLines(const std::vector<CString>& lines, const CString& name,
                         const CString& bcnsFolder = CString());
// The same among the tracks of `tracks`, whose gate files lie in `bcnsFolder`.
int findTrackByBcnsLines(const std::vector<CString>& lines, const CString& name, const CString& bcnsFolder,
                         CLocalTrackDb& tracks);

// Reads every line of a text file (UTF-16 with its mark, else narrow text); false when it
// cannot be opened.
bool readTextLines(const CString& path, std::vector<CString>& lines);

// Lenient numbers as the package's readers take them: leading blanks, a sign, digits up to the
// first other character; no digits give 0. Integers saturate at the 32-bit range; decimals
// always read with '.'.
int parsePackageInt(const CString& text);
double parsePackageDouble(const CString& text);
