#pragma once
// Where the stores keep their files.

#include "Platform/mfc/CString.h"

// folder + "/" + name, without doubling a trailing separator.
CString joinPath(const CString& folder, const wchar_t* name);
// <local application data>/Lapmira/local_env.db, both folders created when missing.
CString localEnvDbPath();
// The same file name in a folder of the caller's choice (created when missing).
CString localEnvDbPathIn(const CString& folder);
