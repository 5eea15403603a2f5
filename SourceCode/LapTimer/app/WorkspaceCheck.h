#pragma once
// What start-up says about the workspace before any page reads it: a session list that cannot
// be read is named, with the choice of a new list beside it (the damaged file kept) or quitting;
// a workspace that cannot be written is said. What killed replacements left in the program's
// own folders is swept first.

#include "Platform/mfc/CString.h"

// False when the program is to quit (the user chose to, or no new list could be started).
bool checkWorkspaceAtStart(const CString& workspace, const CString& dataFolder);
