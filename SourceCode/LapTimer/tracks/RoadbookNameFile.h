#pragma once
// The roadbook name file <data>/RallyBeacon/<sName>.txt: "roadbook_name", CR LF, the name, in
// the ANSI code page with nothing after the name. It is read by getRoadbookName (the stores'
// one reader, which the session list, the exports and the package code share); this is its
// writer for the roadbook name dialog.

#include "SessList.h"

#include "Platform/mfc/CString.h"

// The name file of a session's sName; empty when the sName cannot stand as a file name, so no
// path outside the rally folder is ever built from it.
CString roadbookNamePath(const CString& sName);
// Writes the name beside the old file and renames it over, so a failed write keeps the old
// name. False when the sName is not a plain file name or the file could not be written (then
// with the errno the write met in *err when asked; 0 for a refused sName).
bool saveRoadbookName(const CString& sName, const CString& name, int* err = nullptr);
// The dialog's OK: saves the session's name and, when it was saved, tells every window that
// the session list changed (322). False when nothing was saved, *err as saveRoadbookName's.
bool applyRoadbookName(const SessList_S& session, const CString& name, int* err = nullptr);
