/*
 * Runs the workspace check, then the recovery, then the beacon import, each finishing before the
 * next begins.
 */
#include "support/crash/NextStart.h"

#include "LocalTrackDb.h"
#include "SessListDb.h"
#include "StartupRecovery.h"
#include "TrackBeaconFiles.h"
#include "TrackMapDb.h"
#include "WorkspaceCheck.h"

void crashtest::runNextStartRecovery(const CString& workspace, const CString& dataFolder,
                                     sessionReanalysis_V* analyser)
{
    checkWorkspaceAtStart(workspace, dataFolder);
    // The session list's instance is dereferenced here, so it must not be null.
    CStartupRecovery(*CSessListDb::getInstance(), CLocalTrackDb::getInstance(), dataFolder, analyser,
                     &CTrackMapDb::getInstance())
        .run();
    // Works on the same store instances as the recovery, so it sees what that left in them.
    CTrackBeaconFiles(dataFolder, CLocalTrackDb::getInstance(), CTrackMapDb::getInstance(),
                      CSessListDb::getInstance())
        .importMyBeaconTracks();
}
