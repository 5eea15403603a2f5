#pragma once
// Why a file could not be written, said to the user from the errno of the failed step: the
// common causes in the user's language, any other as the system names it.

#include "Platform/mfc/CString.h"

CString writeFailureReason(int err);

// Why nothing can be written into `folder` (the errno of a probe file that could not be made);
// 0 when it can be written.
int folderWriteError(const CString& folder);
