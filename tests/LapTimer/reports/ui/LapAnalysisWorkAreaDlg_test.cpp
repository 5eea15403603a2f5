// The analysis work area and the weight dialog as real windows.

#include "DlgSetWeight.h"
#include "DragAnalysisWeb.h"
#include "LapAnalysisWorkAreaDlg.h"
#include "LangString.h"
#include "LapInfoWeb.h"
#include "MessageLocale.h"
#include "WebPage.h"
#include "WriteFailure.h"

#include "LapTimer/reports/ReportFixture.h"
#include "hxlNotifyRegistry.h"

#include "support/DisplayLanguage.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/FolderNames.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

using namespace std::chrono_literals;

namespace
{
// Hosts the work area in a real frame on a fresh workspace. Tests write sessions and laps to the
// store, then announce the change through the notify registry, since the area reacts to the
// broadcast and not to the write. The area's std::function members are replaced so that no popup,
// file dialog or viewer opens and the calls can be recorded.
class WorkAreaTest : public reportfix::Workspace
{
protected:
    void SetUp() override
    {
        reportfix::Workspace::SetUp();
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"work area", wxDefaultPosition, wxSize(900, 700));
        // The frame is the parent and destroys the area with itself, so the test must not delete
        // it.
        area = new CLapAnalysisWorkAreaDlg(m_pFrame);
        m_pFrame->Show();
        area->openFile = [this](const CString& path) { opened.push_back(path); };
    }
    void TearDown() override
    {
        m_pFrame->Destroy();
        // Destroying a top-level window only queues it for deletion. Pumping events lets that
        // happen before the workspace, whose data the area uses, is torn down.
        testenv::pumpFor(50ms);
        reportfix::Workspace::TearDown();
    }
    // Both steps are needed: the first changes the selection, the second tells the area about it.
    void selectSession(int id)
    {
        reportfix::select(id);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_SELECTED, nullptr);
    }
    // A circuit session of three laps, selected and shown.
    void showThreeLapSession()
    {
        const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
        reportfix::writeLaps(a, 0, reportfix::threeLaps());
        selectSession(a);
        area->refreshAnalysis(true);
    }
    // Returns 0 when the analysis reports no lap, because the variable starts there.
    int selectedLap()
    {
        int sess = 0, lap = 0;
        area->analysis()->getSelectedLap(&sess, &lap, nullptr);
        return lap;
    }

    CLapAnalysisWorkAreaDlg* area = nullptr;
    std::vector<CString> opened;

private:
    wxFrame* m_pFrame = nullptr;
};
} // namespace

TEST_F(WorkAreaTest, TabFollowsTheRaceType)
{
    const int drag = reportfix::addRow(L"400 m", L"Me", 0, 0);
    // The new row is read back, changed and saved before it is selected, so that the area already
    // finds the drag race type when it refreshes.
    SessList_S row;
    CSessListDb::getInstance()->querySessionById(drag, &row);
    row.raceType = RACE_DRAG;
    ASSERT_TRUE(CSessListDb::getInstance()->updateSession(&row));
    selectSession(drag);
    area->refreshAnalysis(true);
    EXPECT_EQ(1, area->currentTab());

    const int circuit = reportfix::addRow(L"Ring", L"Me", 3, 2);
    reportfix::writeLaps(circuit, 0, reportfix::threeLaps());
    selectSession(circuit);
    area->refreshAnalysis(true);
    EXPECT_EQ(0, area->currentTab());
    // The drag tab of a circuit session says why it has no report.
    CReportWebWnd* dragTab = area->dragAnalysisPage();
    ASSERT_TRUE(dragTab);
    CString shown;
    // The browser loads on its own time, so the script is tried again until it succeeds and finds
    // some text, for at most 30 seconds.
    EXPECT_TRUE(testenv::pumpUntil(
        [&] {
            CString error;
            const CString script = L"document.getElementById('no_report').textContent";
            return CWebPage::runScript(dragTab->webView(), script, shown, error) && !shown.IsEmpty();
        },
        30s));
    CString expected;
    loadLangString(2107, expected);
    EXPECT_EQ(shown, expected);
}

TEST_F(WorkAreaTest, IgnoredReferenceLapReturnsWhenValidAgain)
{
    const int a = reportfix::addRow(L"Ring", L"Me", 3, 2);
    std::vector<reportfix::Lap> laps = reportfix::threeLaps();
    // The sample laps come with the third one ignored; it has to be valid first to be taken as the
    // reference.
    laps[2].ignored = false;
    reportfix::writeLaps(a, 0, laps);
    selectSession(a);
    area->setReferenceLap(a, 3);
    EXPECT_EQ(3, selectedLap());

    CSessAnaDb store(a, 0);
    ASSERT_TRUE(store.setLapFailed(3, true));
    // Writing to the store alone does not reach the area; it looks at the laps again on this
    // broadcast.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_LAP_VALIDITY_CHANGED, nullptr);
    EXPECT_EQ(2, selectedLap()); // the best lap stands in
    // The chosen reference is remembered while another lap stands in, which is what lets lap 3
    // return below without being set again.
    EXPECT_EQ(3, area->refLapId());
    ASSERT_TRUE(store.setLapFailed(3, false));
    getAppNotifyRegistry().broadcast(-1, NOTIFY_LAP_VALIDITY_CHANGED, nullptr);
    EXPECT_EQ(3, selectedLap());

    // 334 installs its lap without the test; a new session clears the reference.
    ASSERT_TRUE(store.setLapFailed(1, true));
    // The message carries a pointer to two 32-bit integers, the session id and then the lap id.
    int32_t ref[2] = {a, 1};
    getAppNotifyRegistry().broadcast(-1, NOTIFY_REFERENCE_LAP_SET, ref);
    EXPECT_EQ(1, selectedLap());
    selectSession(a);
    // The same session is selected again, and even that drops the reference.
    EXPECT_EQ(0, area->refLapId());
}

TEST_F(WorkAreaTest, ZoomStaysWithinItsRangeAndExportsWriteTheirFiles)
{
    showThreeLapSession();
    CLapInfoWeb* web = area->lapInfoPage();
    ASSERT_TRUE(web);
    // The zoom must end exactly on its upper limit here and on its lower one after the presses
    // below.
    for (int i = 0; i < 4; ++i)
        area->zoomIn();
    EXPECT_EQ(130, web->page().zoom());
    for (int i = 0; i < 7; ++i)
        area->zoomOut();
    EXPECT_EQ(70, web->page().zoom());

    // HTML: the page with its ignored laps, UTF-16LE with a byte-order mark, then opened.
    area->setHideIgnored(true);
    const std::string dir = testenv::makeTempDir("export");
    const CString htm = CString(plat::utf8ToWide(dir + "/lap.htm"));
    // Stands in for the popup menu, and the next function for the file dialog, which is told
    // whether the target is HTML.
    area->chooseExportKind = [] { return static_cast<int>(CLapAnalysisWorkAreaDlg::EXPORT_HTML); };
    area->chooseExportPath = [&](bool html) {
        EXPECT_TRUE(html);
        return htm;
    };
    area->exportLapInfo();
    const std::string bytes = testenv::readAll(plat::wideToUtf8(htm.str()));
    // Must stop the test here if it fails, since the decoding below skips two bytes and subtracts
    // them from the size.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
    const std::wstring text = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
    EXPECT_EQ(web->exportHtml().str(), text);
    EXPECT_NE(std::wstring::npos, text.find(L"Lap 3 (Ignored)"));
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(htm, opened[0]);

    // A file that cannot be written is reported with the file and the system's cause, and not opened.
    std::vector<CString> failed;
    area->reportExportFailure = [&](const CString& text) { failed.push_back(text); };
    // The folder "missing" does not exist, so opening the file fails with ENOENT.
    area->chooseExportPath = [&](bool) { return CString(plat::utf8ToWide(dir + "/missing/lap.htm")); };
    area->exportLapInfo();
    ASSERT_EQ(1u, failed.size());
    EXPECT_NE(failed[0].Find(CString(plat::utf8ToWide(dir + "/missing/lap.htm"))), -1) << plat::wideToUtf8(failed[0].str());
    EXPECT_NE(failed[0].Find(systemErrorText(ENOENT)), -1) << plat::wideToUtf8(failed[0].str());
    EXPECT_EQ(1u, opened.size());
    // One cut short (a file-size limit, as a full disk cuts it) keeps the page that was there, whole.
    {
        // Read before the limit applies, to compare byte for byte after the failed export.
        const std::string old = testenv::readAll(plat::wideToUtf8(htm.str()));
        area->chooseExportPath = [&](bool) { return htm; };
        {
            // The block ends the limit right after the export. The page is longer than 64 bytes,
            // so writing it fails with EFBIG.
            testenv::FileSizeLimit limit(64);
            area->exportLapInfo();
        }
        ASSERT_EQ(2u, failed.size());
        EXPECT_EQ(failed[1], fileWriteFailureText(htm, EFBIG));
        // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
        // pages.
        EXPECT_TRUE(testenv::readAll(plat::wideToUtf8(htm.str())) == old) << "the page that was there stays whole";
        // The failed export must not leave a partial or temporary file beside the old page.
        EXPECT_EQ(testenv::namesIn(dir), std::vector<std::string>{"lap.htm"});
        EXPECT_EQ(1u, opened.size());
    }

    // CSV goes through the text export with the area's model.
    const CString csv = CString(plat::utf8ToWide(dir + "/lap.csv"));
    area->chooseExportKind = [] { return static_cast<int>(CLapAnalysisWorkAreaDlg::EXPORT_CSV); };
    area->chooseExportPath = [&](bool html) {
        EXPECT_FALSE(html);
        return csv;
    };
    const CLapAnalysisData* exported = nullptr;
    // Stands in for the text export. It sets the reason on every call but succeeds only for
    // lap.csv, so the reason must be shown on failure and ignored on success.
    area->exportLapAnalysisText = [&](const CLapAnalysisData& m, const CString& path, CString* why) {
        exported = &m;
        *why = L"held back";
        return path == csv;
    };
    area->exportLapInfo();
    // Compares addresses: the export gets the area's own model, not a copy.
    EXPECT_EQ(area->analysis(), exported);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(csv, opened[1]);
    // One that was not written is said, as the export says it.
    area->chooseExportPath = [&](bool) { return CString(plat::utf8ToWide(dir + "/other.csv")); };
    area->exportLapInfo();
    ASSERT_EQ(3u, failed.size());
    EXPECT_EQ(failed[2], CString(L"held back"));
    EXPECT_EQ(2u, opened.size());
    // A dismissed popup does nothing.
    area->chooseExportKind = [] { return static_cast<int>(CLapAnalysisWorkAreaDlg::EXPORT_NONE); };
    area->exportLapInfo();
    EXPECT_EQ(2u, opened.size());
}

// The page file a report window shows, as it was written.
std::wstring shownPage(CReportWebWnd* web)
{
    // The page file begins with a two-byte mark, which is skipped before decoding. A file too
    // short to hold it gives an empty string, so the searches fail cleanly without reading past
    // the end.
    const std::string bytes = testenv::readAll(plat::wideToUtf8(web->pageFile().str()));
    return bytes.size() < 2 ? std::wstring() : plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
}

TEST_F(WorkAreaTest, LanguageChangeRewritesThePagesAndRelabelsTheButtons)
{
    showThreeLapSession();
    // The drag tab's browser is made when the user first turns to it.
    EXPECT_EQ(area->dragAnalysisPage(), nullptr);
    auto* tabs = wxDynamicCast(area->FindWindow(CLapAnalysisWorkAreaDlg::IDC_TABS), wxNotebook);
    ASSERT_TRUE(tabs);
    // Unlike ChangeSelection, this sends the page-changed event, and that is what makes the area
    // create the drag browser.
    tabs->SetSelection(1);
    CReportWebWnd* lapInfo = area->lapInfoPage();
    CReportWebWnd* drag = area->dragAnalysisPage();
    ASSERT_TRUE(lapInfo && drag);

    testenv::DisplayLanguage language;
    for (WORD lang : testenv::kLanguagesThereAndBack)
    {
        language.switchTo(lang);
        auto text = [lang](int id) { return testenv::langTextIn(lang, id); };
        // Read again after each switch. The drag tab is in front, so this also shows that the page
        // in the background is rewritten.
        const std::wstring page = shownPage(lapInfo);
        // The lap table's time heading, the reference lap line and the speed table.
        for (const std::wstring& heading : {text(190) + L" (" + text(608) + L")", text(801), text(610), text(297)})
            EXPECT_NE(std::wstring::npos, page.find(heading)) << lang << " " << plat::wideToUtf8(heading);
        // The English heading must be gone after a switch; in English itself it is the expected
        // text, so the check is left out.
        if (lang != kLangEnglishUS)
        {
            EXPECT_EQ(std::wstring::npos, page.find(testenv::langTextIn(kLangEnglishUS, 610))) << lang;
        }
        // The drag tab of a circuit session says why it has none, in the new language too.
        EXPECT_NE(std::wstring::npos, shownPage(drag).find(text(2107))) << lang;

        const struct
        {
            int id;
            std::wstring label;
        } buttons[] = {{CLapAnalysisWorkAreaDlg::IDC_BTN_COMPARISON, text(635)},
                       {CLapAnalysisWorkAreaDlg::IDC_BTN_EXPORT, text(638)},
                       {CLapAnalysisWorkAreaDlg::IDC_CHK_HIDE_IGNORED, text(996)}};
        for (const auto& b : buttons)
        {
            auto* control = dynamic_cast<wxControl*>(area->FindWindow(b.id));
            ASSERT_TRUE(control) << b.id;
            EXPECT_EQ(wxString(b.label), control->GetLabel()) << lang << " " << b.id;
        }
        // Only the beginning is compared, so the label may carry more after the translated words.
        EXPECT_TRUE(area->FindWindow(CLapAnalysisWorkAreaDlg::IDC_BTN_MIN_LAP_TIME)->GetLabel().StartsWith(text(1012)))
            << lang;
    }
}

TEST(DlgSetWeight, CarFieldFilterAndOk)
{
    CDlgSetWeight dlg(0.0, 0.0, nullptr);
    EXPECT_EQ(wxString(L"0.00"), dlg.carField()->GetValue());
    EXPECT_EQ(wxString(L"0.00"), dlg.racerField()->GetValue());
    // The filter drops a letter, puts a zero before a leading point and removes a second point.
    const struct
    {
        const wchar_t* typed;
        const wchar_t* kept;
    } cases[] = {{L"12a", L"12"}, {L".5", L"0.5"}, {L"1.2.", L"1.2"}};
    for (const auto& c : cases)
    {
        // SetValue sends a text event, where ChangeValue would not, and the filter runs on that
        // event.
        dlg.carField()->SetValue(c.typed);
        EXPECT_EQ(wxString(c.kept), dlg.carField()->GetValue()) << c.typed;
        // Rewriting the text could move the caret; it must stay at the end so that typing goes on
        // where it was.
        EXPECT_EQ(dlg.carField()->GetLastPosition(), dlg.carField()->GetInsertionPoint());
    }
    // An empty field is accepted and counts as a weight of 0.
    dlg.carField()->SetValue(L"");
    dlg.racerField()->SetValue(L"72.5");
    EXPECT_TRUE(dlg.applyOk());
    EXPECT_EQ(0.0, dlg.m_dCarWeight);
    EXPECT_EQ(72.5, dlg.m_dRacerWeight);
    // The racer field has no filter: whatever cannot be a weight keeps the dialog open.
    for (const wchar_t* refused : {L"-1", L"inf", L"nan"})
    {
        dlg.racerField()->SetValue(refused);
        EXPECT_FALSE(dlg.applyOk()) << refused;
        // A refused text must not overwrite the weight from the last accepted OK.
        EXPECT_EQ(72.5, dlg.m_dRacerWeight) << refused;
    }
}
