// "Export tracks..." in the real frame under Xvfb: the command by id, for every format of the
// save dialog's filter, over one imported sport track; each file equals its writer's output, and
// a write the system stops is said with its cause.

#include "MainFrame.h"

#include "ExportTime.h"
#include "FrameCommandTable.h"
#include "FrameCommands.h"
#include "FrameFileDialogs.h"
#include "FrameTrackExport.h"
#include "LangString.h"
#include "MessageLocale.h"
#include "ProjGpsExports.h"
#include "ProjKmlExport.h"
#include "ProjectExports.h"
#include "SportProjMgr.h"
#include "SportUser.h"
#include "hxlGpxWriter.h"

#include "support/DisplayLanguage.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/WriteLock.h"
#include "support/ui/FileDialogs.h"
#include "support/ui/ModalScript.h"
#include "support/ui/SportFrameFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{
class ExportTracksUiTest : public testenv::SportFrameFixture
{
protected:
    void SetUp() override
    {
        SportFrameFixture::SetUp();
        m_program.userProjectExport = &projectGpsExports();
        // The program's save dialog, which a case scripts over or drives.
        installFrameFileDialogs(m_program.frame);
        setExportClock([]() -> int64_t { return 1717243200; });
        m_out = testenv::makeTempDir("tracksout");
    }
    void TearDown() override
    {
        setExportClock(nullptr);
        SportFrameFixture::TearDown();
    }
    hxlLine_C* importTrack()
    {
        hxlLine_C* line = nullptr;
        CSportTrack* track = SportFrameFixture::importTrack("exp", &line);
        if (!track)
            return nullptr;
        track->setTimeZone(-120, false, L"");
        return line;
    }
    std::string file(const std::string& name) const { return m_out + "/" + name; }

    std::string m_out;
};

TEST_F(ExportTracksUiTest, EachFormatWritesWhatItsWriterWrites)
{
    ASSERT_TRUE(createFrame());
    EXPECT_FALSE(commandEnabled(kCmdExportTracks));
    hxlLine_C* line = importTrack();
    ASSERT_TRUE(line);
    EXPECT_TRUE(commandEnabled(kCmdExportTracks));

    using Writer_F = std::function<bool(const std::wstring&, utList_C&)>;
    utList_C none;
    const std::pair<int, Writer_F> formats[] = {
        {kTrackExportGpx,
         [&](const std::wstring& p, utList_C& l) {
             return projExportGpx(nullptr, p.c_str(), l, none, nullptr, nullptr, 1, 0, false, 0);
         }},
        {kTrackExportKml,
         [&](const std::wstring& p, utList_C& l) {
             // With the styles of the open user project's document, as its entry writes them.
             return projExportTracksKml(getHxlLib().getDoc(), p.c_str(), l, false, false, false);
         }},
        {kTrackExportNmea, [](const std::wstring& p, utList_C& l) { return projExportNmea(p.c_str(), l); }},
        {kTrackExportTrackPoints,
         [](const std::wstring& p, utList_C& l) { return projExportTrackPoints(p.c_str(), l); }},
        {kTrackExportPcx5, [](const std::wstring& p, utList_C& l) { return projExportPcx5(p.c_str(), l); }},
        {kTrackExportCsv, [](const std::wstring& p, utList_C& l) { return projExportCsv(p.c_str(), l, 120); }},
        {kTrackExportCsvRcr,
         [](const std::wstring& p, utList_C& l) { return projExportCsvRcr(p.c_str(), l, 120); }},
    };
    for (const auto& [format, writer] : formats)
    {
        SCOPED_TRACE(format);
        const std::string target = file("frame" + std::to_string(format));
        m_program.frame.chooseTrackExportFile = [&](frameDialogHost_V&, CString& path, int& chosen) {
            path = CString(plat::utf8ToWide(target));
            chosen = format;
            return true;
        };
        testenv::ModalScript script;
        sendCommand(kCmdExportTracks);
        EXPECT_TRUE(script.messages().empty());
        utList_C lines;
        lines.pushBack(line);
        const std::string expected = file("direct" + std::to_string(format));
        ASSERT_TRUE(writer(plat::utf8ToWide(expected), lines));
        EXPECT_EQ(testenv::readAll(target), testenv::readAll(expected));
        EXPECT_FALSE(testenv::readAll(target).empty());
    }
}

TEST_F(ExportTracksUiTest, TheTypedNameChoosesTheFormat)
{
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(importTrack());
    // Typed in the save dialog with a filter chosen: the name's own format wins, a name that
    // names none gets the filter's extension.
    struct Case
    {
        const char* typed;
        int filter;
        const char* written;
        const char* root; // the element the file must hold, and not the other format's
        const char* other;
    } cases[] = {
        {"tracks.kml", kTrackExportGpx, "tracks.kml", "<kml ", "<gpx "},
        {"Tracks.GPX", kTrackExportKml, "Tracks.GPX", "<gpx ", "<kml "},
        {"laps.v2", kTrackExportKml, "laps.v2.kml", "<kml ", "<gpx "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const std::string typed = file(c.typed);
        testenv::ModalScript modal;
        modal.interact("", [typed, &c](wxDialog& d) {
            testenv::acceptFileDialog(d, wxString::FromUTF8(typed), c.filter);
        });
        sendCommand(kCmdExportTracks);
        EXPECT_EQ(modal.pending(), 0u);
        EXPECT_TRUE(modal.messages().empty());
        const std::string text = testenv::readAll(file(c.written));
        EXPECT_NE(text.find(c.root), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find(c.other), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(file("laps.v2")));
}

// A write the system stops (cut short by a file-size limit as a full disk cuts it, a folder
// nothing may be made in, a folder that is gone) is said in the display language with the file
// and the cause the system gave, for every format; the user's file of that name stays as it was
// and nothing is left beside it.
TEST_F(ExportTracksUiTest, AFailedWriteSaysTheFileAndTheSystemsCauseAndKeepsTheOldFile)
{
    ASSERT_TRUE(createFrame());
    ASSERT_TRUE(importTrack());
    testenv::DisplayLanguage language;
    language.switchTo(1031);
    const std::string old = "the user's own file\n";
    const std::string cut = file("cut");
    const std::string locked = file("locked");
    std::filesystem::create_directory(cut);
    std::filesystem::create_directory(locked);
    bool lockable = true;
    enum Stop_E
    {
        kCutShort,
        kReadOnly,
        kNoFolder
    };
    const struct
    {
        Stop_E stop;
        std::string folder;
        CString cause; // in German
    } stops[] = {
        {kCutShort, cut, CString(testenv::langTextIn(1031, 2452))},
        {kReadOnly, locked, CString(testenv::langTextIn(1031, 2450))},
        {kNoFolder, file("gone"), systemErrorText(ENOENT)},
    };
    for (int format = 0; format < kTrackExportFormatCount; ++format)
        for (const auto& s : stops)
        {
            const std::string target = s.folder + "/tracks." + plat::wideToUtf8(trackExportExtension(format));
            SCOPED_TRACE(target);
            if (s.stop != kNoFolder)
                testenv::writeFile(target, old);
            if (s.stop == kReadOnly)
            {
                lockable = lockable && testenv::lockFolder(locked, true);
                if (!lockable)
                    continue;
            }
            m_program.frame.chooseTrackExportFile = [&](frameDialogHost_V&, CString& path, int& chosen) {
                path = CString(plat::utf8ToWide(target));
                chosen = format;
                return true;
            };
            {
                testenv::ModalScript script;
                script.answer("", wxID_OK);
                std::optional<testenv::FileSizeLimit> limit;
                if (s.stop == kCutShort)
                    limit.emplace(64);
                sendCommand(kCmdExportTracks);
                limit.reset();
                EXPECT_EQ(script.pending(), 0u);
                CString expected;
                expected.Format(plat::runtimeFormat(testenv::langTextIn(1031, 2495).c_str()),
                                plat::utf8ToWide(target).c_str(), s.cause.GetString());
                std::string said;
                for (const wxString& message : script.messages())
                    said += message.utf8_string() + "\n";
                EXPECT_EQ(said, plat::wideToUtf8(expected.str()) + "\n");
            }
            if (s.stop == kReadOnly)
                testenv::lockFolder(locked, false);
            if (s.stop == kNoFolder)
                EXPECT_FALSE(std::filesystem::exists(s.folder));
            else
            {
                EXPECT_EQ(testenv::readAll(target), old);
                EXPECT_EQ(testenv::namesIn(s.folder),
                          std::vector<std::string>{std::filesystem::path(target).filename()});
                std::filesystem::remove(target);
            }
        }
    if (!lockable)
        GTEST_SKIP()
            << "this file system cannot keep a folder from being written: the read-only rows did not run";
}
} // namespace
