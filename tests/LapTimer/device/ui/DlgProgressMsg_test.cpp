// The progress message box on a real window: its modes, links, answers, and a worker moving
// its bar through a real download from a loopback HTTPS server.
#include "DlgProgressMsg.h"

#include "LangString.h"
#include "support/DisplayLanguage.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/LoopbackWebServer.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>

#include <thread>

namespace
{
// Text in the current display language, so the expectations follow the language in use.
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// Widens byte by byte, so it suits ASCII text only.
CString wide(const std::string& text)
{
    return CString(std::wstring(text.begin(), text.end()));
}

// Provides a visible parent frame and a temp folder. The box is left to each test, because several
// of them check what happens when it is set up before its window exists.
class ProgressMsgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Created with new and never deleted directly: wxWidgets frees a window through Destroy(),
        // as TearDown() does.
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "main");
        m_pFrame->Show();
        m_strDir = testenv::makeTempDir("box");
    }
    void TearDown() override { m_pFrame->Destroy(); }

    wxWindow* win(CDlgProgressMsg& box, int id) const { return box.FindWindow(id); }
    bool shown(CDlgProgressMsg& box, int id) const { return win(box, id)->IsShown(); }
    // The cast is unchecked and relies on the id belonging to a gauge.
    wxGauge* bar(CDlgProgressMsg& box) const
    {
        return static_cast<wxGauge*>(win(box, CDlgProgressMsg::IDC_PROGRESS));
    }

    wxFrame* m_pFrame = nullptr;
    std::string m_strDir;
};

TEST_F(ProgressMsgTest, EachModeShowsItsControls)
{
    // One row per mode, telling which controls it must show. Modes 1 and 4 have equal rows; they
    // differ in what the buttons carry, which is checked after the loop.
    struct Row_S
    {
        int mode;
        bool bar, yes, no, confirm, details, tracks;
    };
    const Row_S rows[] = {
        {0, true, false, false, false, false, false}, {1, false, true, true, false, false, false},
        {2, false, false, false, true, false, false}, {3, false, false, false, true, true, true},
        {4, false, true, true, false, false, false},
    };
    CDlgProgressMsg box;
    // Both files are set because a link without its file stays hidden, and row 3 expects both
    // links.
    box.setLinkFile(wide(m_strDir + "/a.txt"));
    box.setLinkFile2(wide(m_strDir + "/b.txt"));
    ASSERT_TRUE(box.Create(m_pFrame));
    // Before any setMode the box is a progress window.
    EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_PROGRESS));
    EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_CONFIRM));
    for (const Row_S& row : rows)
    {
        SCOPED_TRACE(row.mode);
        // The modes are switched on one box, so each row also checks that the controls of the mode
        // before are hidden again.
        box.setMode(row.mode);
        EXPECT_EQ(row.bar, shown(box, CDlgProgressMsg::IDC_PROGRESS));
        EXPECT_EQ(row.yes, shown(box, CDlgProgressMsg::IDC_YES));
        EXPECT_EQ(row.no, shown(box, CDlgProgressMsg::IDC_NO));
        EXPECT_EQ(row.confirm, shown(box, CDlgProgressMsg::IDC_CONFIRM));
        EXPECT_EQ(row.details, shown(box, CDlgProgressMsg::IDC_LINK_DETAILS));
        EXPECT_EQ(row.tracks, shown(box, CDlgProgressMsg::IDC_LINK_TRACKS));
        EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_MESSAGE));
    }
    // Mode 4 answers with icons instead of words; an unknown mode changes nothing.
    auto* yes = static_cast<wxButton*>(win(box, CDlgProgressMsg::IDC_YES));
    EXPECT_TRUE(yes->GetLabel().IsEmpty());
    EXPECT_TRUE(yes->GetBitmap().IsOk());
    box.setMode(9);
    EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_YES));
    EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_PROGRESS));
    // Going back to words must bring the label back after the icons have emptied it.
    box.setMode(1);
    EXPECT_EQ(wxString(lang(888).GetString()), yes->GetLabel());
}

TEST_F(ProgressMsgTest, AnOpenBoxTakesANewLanguageAndKeepsItsIconAnswers)
{
    CDlgProgressMsg box;
    box.setLinkFile(wide(m_strDir + "/a.txt"));
    box.setLinkFile2(wide(m_strDir + "/b.txt"));
    ASSERT_TRUE(box.Create(m_pFrame));
    box.setMode(CDlgProgressMsg::kModeNoticeLinks);
    // The box stays open during the loop: it has to relabel itself, without being created again or
    // given a new mode.
    box.Show();
    testenv::DisplayLanguage language;
    for (WORD lang : testenv::kLanguagesThereAndBack)
    {
        language.switchTo(lang);
        auto text = [lang](int id) { return wxString(testenv::langTextIn(lang, id)); };
        // Pairs each control with the number of its text. Buttons that the current mode hides are
        // checked too, since a later mode may show them.
        const std::pair<int, int> labels[] = {{CDlgProgressMsg::IDC_YES, 888},
                                              {CDlgProgressMsg::IDC_NO, 889},
                                              {CDlgProgressMsg::IDC_CONFIRM, 890},
                                              {CDlgProgressMsg::IDC_LINK_DETAILS, 909},
                                              {CDlgProgressMsg::IDC_LINK_TRACKS, 910}};
        for (const auto& [id, number] : labels)
            EXPECT_EQ(text(number), win(box, id)->GetLabel()) << lang << " " << id;
        EXPECT_EQ(text(909), win(box, CDlgProgressMsg::IDC_LINK_DETAILS)->GetToolTipText()) << lang;
    }
    // The icon question stays without words through a change.
    box.setMode(CDlgProgressMsg::kModeIconQuestion);
    language.switchTo(1031);
    EXPECT_TRUE(win(box, CDlgProgressMsg::IDC_YES)->GetLabel().IsEmpty());
    // The words return in the language chosen meanwhile, not in the one that was current when they
    // were last shown.
    box.setMode(CDlgProgressMsg::kModeQuestion);
    EXPECT_EQ(wxString(testenv::langTextIn(1031, 888)), win(box, CDlgProgressMsg::IDC_YES)->GetLabel());
}

TEST_F(ProgressMsgTest, LinksShowTheFirstFileAndOpenTheSecond)
{
    testenv::FakeGuiServices fake;
    testenv::CScopedGuiServices scope(fake);
    // The first file in UTF-16LE with its mark: "Spa\r\nMonza\r\n".
    const std::string first = m_strDir + "/details.txt";
    // The two bytes are the little-endian byte order mark. Each ASCII character then becomes
    // itself and a zero byte, so "S" is stored as 53 00.
    std::string bytes = "\xFF\xFE";
    for (char c : std::string("Spa\r\nMonza\r\n"))
        bytes += std::string{c, '\0'};
    testenv::writeFile(first, bytes);

    CDlgProgressMsg box;
    // Set before Create(): the mode has to be kept until there are controls to apply it to.
    box.setMode(CDlgProgressMsg::kModeNoticeLinks);
    box.setLinkFile(wide(first));
    ASSERT_TRUE(box.Create(m_pFrame));
    // Without a second file "Track Details" stays hidden.
    EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_LINK_DETAILS));
    EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_LINK_TRACKS));
    EXPECT_EQ(wxString("FILE://" + first),
              static_cast<wxHyperlinkCtrl*>(win(box, CDlgProgressMsg::IDC_LINK_DETAILS))->GetURL());

    box.onDetailsLink();
    // With a file that does not exist, the message is expected to hold the heading alone, without
    // an error.
    box.setLinkFile(wide(m_strDir + "/missing.txt"));
    box.onDetailsLink();
    // The fake services keep what would have been shown, so no message box opens and the texts can
    // be compared.
    const std::vector<CString> messages = fake.messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ(lang(950) + L"Spa\r\nMonza\r\n", messages[0]);
    EXPECT_EQ(lang(950), messages[1]);

    const std::string second = m_strDir + "/tracks.txt";
    box.setLinkFile2(wide(second));
    // Runs the setup again now that both files are known, after which the second link is expected
    // to be visible.
    box.initControls();
    EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_LINK_TRACKS));
    box.onTracksLink();
    // The second file was never written; the test only checks that its path is handed over to be
    // opened.
    ASSERT_EQ(1u, fake.opened().size());
    EXPECT_EQ(wide(second), fake.opened()[0]);
}

TEST_F(ProgressMsgTest, SettersBeforeTheWindowOnlyStoreAndTextsReachTheLabels)
{
    CDlgProgressMsg box;
    // There is no bar yet, so this position is dropped and the bar starts at 0. The texts set next
    // are kept and appear once the window is created.
    box.setProgressPos(40);
    box.setMessage(L"Checking");
    box.setMessages(L"Checking", L"Remark");
    EXPECT_EQ(0, box.getProgressPos());
    ASSERT_TRUE(box.Create(m_pFrame));
    EXPECT_EQ(0, bar(box)->GetValue());
    EXPECT_EQ("Checking", win(box, CDlgProgressMsg::IDC_MESSAGE)->GetLabel());
    EXPECT_EQ("Remark", win(box, CDlgProgressMsg::IDC_REMARK)->GetLabel());

    // initControls hides the remark; setMessages shows it again.
    box.initControls();
    EXPECT_FALSE(shown(box, CDlgProgressMsg::IDC_REMARK));
    box.setMessages(L"Found", L"Two tracks");
    EXPECT_TRUE(shown(box, CDlgProgressMsg::IDC_REMARK));
    EXPECT_EQ("Two tracks", win(box, CDlgProgressMsg::IDC_REMARK)->GetLabel());

    // A wxGauge always starts at 0, so the box shifts its range: 10 to 60 becomes a gauge of 50,
    // and position 35 becomes 35 - 10 = 25. Callers still get their own numbers back.
    box.setProgressRange(10, 60);
    box.setProgressPosText(35, L"Half");
    int low = 0;
    int high = 0;
    box.getProgressRange(&low, &high);
    EXPECT_EQ(10, low);
    EXPECT_EQ(60, high);
    EXPECT_EQ(35, box.getProgressPos());
    EXPECT_EQ(50, bar(box)->GetRange());
    EXPECT_EQ(25, bar(box)->GetValue());
    EXPECT_EQ("Half", win(box, CDlgProgressMsg::IDC_MESSAGE)->GetLabel());
}

TEST_F(ProgressMsgTest, ButtonsEndTheModalBoxWithTheirResults)
{
    // Each button with the number doModal() must return for it.
    const std::pair<int, int> presses[] = {{CDlgProgressMsg::IDC_YES, 6},
                                           {CDlgProgressMsg::IDC_NO, 7},
                                           {CDlgProgressMsg::IDC_CONFIRM, 8}};
    for (const auto& press : presses)
    {
        const int button = press.first;
        const int result = press.second;
        SCOPED_TRACE(button);
        testenv::ModalScript script;
        // Queued before doModal(), which does not return until a button has ended the box.
        script.drive("", [button](wxDialog& shown) { EXPECT_TRUE(testenv::pressButton(shown, button)); });
        CDlgProgressMsg box(m_pFrame);
        // The mode has to be one that shows the button: the confirm button belongs to the notice,
        // yes and no to the question.
        box.setMode(button == CDlgProgressMsg::IDC_CONFIRM ? CDlgProgressMsg::kModeNotice
                                                            : CDlgProgressMsg::kModeQuestion);
        box.setMessage(L"Download the new maps?");
        EXPECT_EQ(result, box.doModal());
    }
}

TEST_F(ProgressMsgTest, AWorkerMovesTheBarAndTheTextThroughTheGuiThread)
{
    CDlgProgressMsg box;
    ASSERT_TRUE(box.Create(m_pFrame));
    box.Show();
    // Widgets may be touched only on the GUI thread, so calls made from a worker have to be passed
    // over to it. That is what this test exercises.
    testenv::runOnWorker([&box] {
        box.setMode(CDlgProgressMsg::kModeProgress);
        box.setMessage(L"Downloading");
        box.setProgressRange(0, 200);
        // Sends 151 positions in quick succession; the last one must be the one that stays.
        for (int pos = 0; pos <= 150; ++pos)
            box.setProgressPos(pos);
    });
    // Updates that are still waiting need a running event loop. The range and the text were set
    // before the last position, so they are checked once the bar has reached 150.
    EXPECT_TRUE(testenv::pumpUntil([&] { return bar(box)->GetValue() == 150; }));
    EXPECT_EQ(200, bar(box)->GetRange());
    EXPECT_EQ("Downloading", win(box, CDlgProgressMsg::IDC_MESSAGE)->GetLabel());
}

TEST_F(ProgressMsgTest, ADownloadOnAWorkerDrivesTheBarToItsSize)
{
    testenv::TestCa ca(m_strDir);
    // The certificate is issued for the host name the download connects to. The test authority's
    // file goes into the options, so the client accepts the server.
    const testenv::TestCertificate_S cert = ca.issue("server", "localhost");
    testenv::LoopbackWebServer server(&cert);
    server.server().Get("/maps.zip", [](const httplib::Request&, httplib::Response& res) {
        // The body of 1000 bytes is what fixes the range and the end position expected below.
        res.set_content(std::string(1000, 'm'), "application/octet-stream");
    });
    server.start();

    CDlgProgressMsg box;
    ASSERT_TRUE(box.Create(m_pFrame));
    box.Show();
    DownloadOptions_S options;
    options.caFile = ca.caFile();
    const std::string target = m_strDir + "/maps.zip";
    // Written by the worker and read only after join(), so it needs no lock.
    bool arrived = false;
    std::thread worker([&] {
        arrived = downloadToFile(server.url("/maps.zip"), wide(target).GetString(), box.progressSink(), nullptr,
                                 options);
    });
    // Pumps before joining, so that the GUI thread can handle the updates while the download runs.
    EXPECT_TRUE(testenv::pumpUntil([&] { return bar(box)->GetValue() == 1000; }));
    worker.join();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(1000, bar(box)->GetRange());
    // Starts at -1, so the 0 expected below proves that the call filled it in.
    int low = -1;
    int high = 0;
    box.getProgressRange(&low, &high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(1000, high);
}
} // namespace
