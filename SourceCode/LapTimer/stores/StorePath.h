#pragma once
// Where the stores keep their files: every database file's path is made here and nowhere else.
// The workspace forms give "" for an empty workspace: a store must then refuse to open (a path
// built from "" would put its file at the file-system root).

#include "Platform/mfc/CString.h"

// folder + "/" + name, without doubling a trailing separator.
CString joinPath(const CString& folder, const wchar_t* name);

// <workspace>/sessions, trailing separators of the workspace dropped; "" for "".
CString sessionsFolderOf(const CString& workspace);
// The same for the workspace option.
CString workspaceSessionsFolder();
// <workspace>/sessions/sessionList.db: the session list, the roadbooks and the new-session list.
CString sessionListDbPath(const CString& workspace);
// <workspace>/sessions/sess_<id>.db: one session's points.
CString sessDbPath(const CString& workspace, int sessId);
// <workspace>/sessions/sana_<id>.db, or sana_<id>_<variant>.db for a variant other than 0.
CString sanaDbPath(const CString& workspace, int sessId, int variant = 0);

// <data folder>/maps/local_tracks.db and <data folder>/maps/maps.db.
CString localTracksDbPath(const CString& dataFolder);
CString trackMapDbPath(const CString& dataFolder);

// <local application data>/Lapmira/local_env.db, both folders created when missing.
CString localEnvDbPath();
// The same file name in a folder of the caller's choice (created when missing).
CString localEnvDbPathIn(const CString& folder);
