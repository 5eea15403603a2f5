#pragma once
// What a removal stopped half-way left: "Remove sessions" deletes a session's row first and its
// files after it, so a kill in between leaves point and analysis files that no row names, for
// good. At start, after the import recovery, the program's own session files in the workspace's
// sessions folder that belong to no listed session go.
//
// Only names of the program's own patterns are taken (sess_<id>.db, sana_<id>.db,
// sana_<id>_<id>.db, upload_sana_<id>.db, each with its journal, -wal or -shm), only plain files
// in that one folder (a link, a folder or any other name stays), only ids the list itself gave
// out, never an id an import still marks (the import recovery owns those) nor one of a damaged
// list kept beside. A list that cannot be read takes nothing.

#include <string>
#include <vector>

class CSessListDb;

class CLeftoverSessionFiles
{
public:
    explicit CLeftoverSessionFiles(CSessListDb& sessions) : m_sessions(sessions) {}

    // The number of files removed.
    int run();

    // The session ids a file name of the program's own patterns belongs to (one, or two for a
    // comparison's analysis); empty for any other name.
    static std::vector<int> sessionIdsOfName(const std::string& name);

private:
    CSessListDb& m_sessions;
};
