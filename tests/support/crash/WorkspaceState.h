#pragma once
// What a set of folders holds, as the tests compare it: every file by its bytes, every SQLite
// file by what it holds rather than its pages. A point or analysis file of a session
// (sess_N.db, sana_N.db) is one entry; any other database is one entry per row (and one per
// schema object), so a list whose rows changed one by one shows which did. A zip is read by its
// entries (names, CRCs, sizes), not the times they were packed at; a number in a row that is a
// time of the last few days is read as "now", since any two runs stamp their own.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace crashtest
{
// Entry name -> a digest of its content. Names: "<folder label>/<relative path>" for a file,
// "<folder label>/<relative path>#<table>:<rowid>" for a row.
using State_T = std::map<std::string, std::string>;

struct Folder_S
{
    std::string label;
    std::string path;
};

// Makes `to` hold what the copy `from` holds. A file an earlier restore from the same copy put
// there, untouched since, stays: a cut changes a few files, and only those are copied again.
// Each file put there bears a modification time of its own far in the past, which any write
// replaces (a write within the file system's clock tick would leave a time of now unchanged).
void restoreFolder(const std::string& from, const std::string& to);

// Copies the folder `from` to `to`, where a file is byte for byte as the same file under
// `previous` (an earlier such copy, never written since; empty for none) a link to that one: a
// copy before every write of an operation takes the room of what the writes changed.
void keepFolder(const std::string& from, const std::string& to, const std::string& previous);

// Opens every database first (a journal a killed writer left is rolled back then, as any
// reader does), then reads everything. What a file that `restoreFolder` put there and nothing
// touched since holds is read once. Files whose name contains one of `ignored` are left out.
State_T captureState(const std::vector<Folder_S>& folders, const std::vector<std::string>& ignored = {});

// Every entry of `now` is as it was `before` or as the operation leaves it `after` (absent
// counting as a state), and each group moves whole: `groupOf` names an entry's group (empty for
// none), and all the changed entries of a group must be in the same one of the two states.
testing::AssertionResult wholeOrAbsent(const State_T& before, const State_T& after, const State_T& now,
                                       const std::function<std::string(const std::string&)>& groupOf);

// `pragma integrity_check` of every SQLite file in the folders.
testing::AssertionResult databasesIntact(const std::vector<Folder_S>& folders);

// The session id a workspace entry belongs to (sess_N.db, sana_N.db, roadbook_N.txt, a row of
// the session list's tables keyed by N), or empty.
std::string sessionOf(const std::string& entry);
} // namespace crashtest
