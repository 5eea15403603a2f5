#include "support/crash/NextStart.h"

#include "SessListDb.h"
#include "SportProjMgr.h"
#include "StartupInit.h"
#include "TrackBeaconFiles.h"
#include "WorkspaceCheck.h"

void crashtest::runNextStartRecovery(const CString& workspace, const CString& dataFolder)
{
    checkWorkspaceAtStart(workspace, dataFolder);
    CTrackBeaconFiles(dataFolder).importMyBeaconTracks();
    CStartupInit(dataFolder, *CSportProjMgr::getInstance(), CSessListDb::getInstance()).finishInterruptedImport();
}
