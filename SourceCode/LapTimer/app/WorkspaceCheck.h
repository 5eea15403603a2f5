#pragma once
// What start-up says about the workspace before any page reads it: a damaged session list or
// track list is named, with the choice of a new list beside it (the damaged file kept) or
// quitting; one another program is using, or one the system will not let the program read, is
// named with the choice of reading it again or quitting, and is never moved; a workspace that
// cannot be written is said. What killed replacements left in the program's own folders is swept
// first.

#include "Platform/mfc/CString.h"

// False when the program is to quit (the user chose to, or no new list could be started).
bool checkWorkspaceAtStart(const CString& workspace, const CString& dataFolder);
