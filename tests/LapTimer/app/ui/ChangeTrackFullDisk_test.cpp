// Change Track > Apply when the disk fills as the session's new analysis is written: the user hears
// that the disk is full, and the session keeps its analysis and laps as they were.

#include "MainFrame.h"

#include "DlgLapTimerControl.h"
#include "DlgTrackSelector.h"
#include "LapMainPage.h"
#include "SessListDb.h"

#include "support/DiskFullText.h"
#include "support/Files.h"
#include "support/FullDiskVfs.h"
#include "support/TestEnv.h"
#include "support/ui/LapTimerDrive.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"
#include "support/ui/UserEvents.h"
#include "support/ui/UserTrackSteps.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using ChangeTrackFullDisk = testenv::DrivePathFixture;

TEST_F(ChangeTrackFullDisk, ApplyOnAFullDiskSaysSoAndKeepsTheLaps)
{
    auto drive = std::make_unique<testenv::LoopTrackDrive>();
    ASSERT_TRUE(createFrame());
    drive->importInto(*m_pFrame);
    if (HasFatalFailure())
        return;
    const SessList_S* current = CSessListDb::getInstance()->getCurSession();
    ASSERT_NE(current, nullptr);
    const SessList_S before = *current;
    ASSERT_GT(before.laps, 0);
    const std::string analysis = m_workspace + "/sessions/sana_" + std::to_string(before.id) + ".db";
    const std::string bytes = testenv::readAll(analysis);
    ASSERT_FALSE(bytes.empty());

    auto* tree = dynamic_cast<CDlgLapTimerControl*>(m_pFrame->lapMainPage().treePanel());
    ASSERT_NE(tree, nullptr);
    {
        testenv::ModalScript script;
        script.drive(testenv::usertrack::lang(637),
                     [](wxDialog& shown) { testenv::applyUserTrack(shown, "*BCN01"); });
        script.answer(wxString(testenv::diskFullText(2875).str()), wxID_OK);
        // Only the new analysis meets the full disk: it is written beside the old one.
        testenv::FullDiskVfs full(m_workspace + "/sessions", ".lmtmp");
        EXPECT_TRUE(testenv::pressButton(*tree, tree->changeTrackButton()->GetId()));
        EXPECT_TRUE(testenv::pumpUntil([&] { return script.pending() == 0; }))
            << "Change Track says the disk is full";
    }
    EXPECT_EQ(testenv::readAll(analysis), bytes) << "the old analysis stays byte for byte";
    SessList_S after;
    CSessListDb::getInstance()->querySessionById(before.id, &after);
    EXPECT_EQ(after.laps, before.laps);
    EXPECT_EQ(after.bestLapTime, before.bestLapTime);
    const std::vector<int> pending = CSessListDb::getInstance()->pendingReanalyses();
    EXPECT_NE(std::find(pending.begin(), pending.end(), before.id), pending.end())
        << "the next start analyses it again";
}
} // namespace
