// A split drawn on the beacon page where the track store cannot take the change: the user hears the
// cause the write met (a full disk, a folder that takes no new file), and the gate file and the
// track store stay byte for byte.

#include "MainFrame.h"

#include "DlgBeacon.h"
#include "LapMainPage.h"
#include "LocalTrackDb.h"

#include "Platform/FormatW.h"
#include "Platform/Utf.h"
#include "support/Files.h"
#include "support/FolderWriteStops.h"
#include "support/TestEnv.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace
{
using GateSaveFailure = testenv::DrivePathFixture;

TEST_F(GateSaveFailure, ASplitTheTrackStoreCannotTakeSaysTheCauseAndKeepsEveryFile)
{
    testenv::LoopTrackDrive drive;
    ASSERT_TRUE(createFrame());
    drive.importInto(*m_pFrame);
    // A fatal assert inside the import helper only leaves the helper, so the test has to stop
    // itself here.
    if (HasFatalFailure())
        return;
    LocalTrack_S track;
    ASSERT_TRUE(CLocalTrackDb::getInstance().queryTrackByName(L"*BCN01", &track));
    const std::string maps = m_dataFolder + "/maps";
    const std::string gateFile = plat::wideToUtf8(CLocalTrackDb::getInstance().gateFilePath(track.id).str());
    const std::string store = maps + "/local_tracks.db";
    const std::string gatesBefore = testenv::readAll(gateFile);
    const std::string storeBefore = testenv::readAll(store);
    // An empty reading would make the byte comparisons below pass without proving anything.
    ASSERT_FALSE(gatesBefore.empty());
    ASSERT_FALSE(storeBefore.empty());

    testenv::FolderWriteStops stops(maps);
    bool lockable = true;
    double along = 110;
    for (const auto& s : stops.stops())
    {
        SCOPED_TRACE(s.what);
        // The expected message is text 2453 filled with the reason for the error code: ENOSPC for
        // a full disk, EACCES for the other stops.
        CString expected;
        expected.Format(plat::runtimeFormat(langString(2453)),
                        writeFailureReason(s.fault == faultDiskFull ? ENOSPC : EACCES).GetString());
        // Each row draws its gate 40 further along the third straight, at 110, then 150, so no row
        // repeats the place of another.
        const Beacon_S drawn = drive.track().gate(3, drive.straight(3) + along, testenv::LoopTrackDrive::kWidth);
        along += 40;
        {
            testenv::ModalScript script;
            script.answer("", wxID_OK);
            if (!s.stop(true))
            {
                // A stop that cannot be set up here only drops its own row; the others still run,
                // and the skip is reported after the loop.
                lockable = false;
                continue;
            }
            testenv::drawGateOnBeaconPage(*m_pFrame, CDlgBeacon::IDC_TOOL_SPLIT, drawn.lat, drawn.lon, drawn.heading,
                                          testenv::LoopTrackDrive::kWidth);
            // The stop is lifted before the checks, because the ASSERT below leaves the test when
            // it fails and the folder must not stay blocked.
            s.stop(false);
            EXPECT_EQ(script.pending(), 0u);
            ASSERT_EQ(script.messages().size(), 1u);
            EXPECT_EQ(script.messages()[0].utf8_string(), plat::wideToUtf8(expected.str()));
        }
        EXPECT_EQ(testenv::readAll(gateFile), gatesBefore);
        EXPECT_EQ(testenv::readAll(store), storeBefore);
    }
    if (!lockable)
        GTEST_SKIP() << "this file system cannot keep a folder from being written: the read-only row did not run";
}
} // namespace
