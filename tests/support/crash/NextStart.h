#pragma once
// The program's next start as far as it deals with what a stopped run left: in the start's
// order, before anything reads the stores. The one place the crash tests call it.

#include "Platform/mfc/CString.h"

class sessionReanalysis_V;

namespace crashtest
{
// `analyser` analyses again what a stopped re-analysis left recorded, as the frame's does.
void runNextStartRecovery(const CString& workspace, const CString& dataFolder, sessionReanalysis_V* analyser);
} // namespace crashtest
