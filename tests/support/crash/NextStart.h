#pragma once
// The program's next start as far as it deals with what a stopped run left: in the start's
// order, before anything reads the stores. The one place the crash tests call it.

#include "Platform/mfc/CString.h"

namespace crashtest
{
void runNextStartRecovery(const CString& workspace, const CString& dataFolder);
} // namespace crashtest
