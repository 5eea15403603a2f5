// The firmware and information pages of the WiFi device window on real windows, talking to the
// simulated WiFi logger on loopback, with the newest versions in a real local_env.db.
#include "DlgWiFiDevInfo.h"
#include "DlgWiFiFirmware.h"

#include "LangString.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"
#include "WiFiModelVerDb.h"
#include "support/FakeGuiServices.h"
#include "support/Files.h"
#include "support/ManualDevClock.h"
#include "support/SimLogger.h"
#include "support/SimWifiLogger.h"
#include "support/TestEnv.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace
{
// Runs the two pages against a simulated logger over a real TCP client and checks three results:
// what the simulator received, which messages m_gui collected and what the page's controls show.
// The fixture connects the client first; a test then builds a page on m_pFrame, hands it the
// device's strings, calls a button handler and pumps events until busy() clears. Newest versions
// come from the CWiFiModelVerDb singleton and the files to send from m_strWork. A database row has
// to be in place before setDeviceInfo, because that call decides whether Update is enabled.
CString lang(int id)
{
    CString text;
    loadLangString(id, text);
    return text;
}

// Widens byte by byte, which is right for ASCII only: "K" becomes L"K", but a two-byte UTF-8
// character would become two wide characters.
CString wide(const std::string& text)
{
    return CString(std::wstring(text.begin(), text.end()));
}

// The defaults describe a logger with nothing unusual about it; a test changes the one field it is
// about and leaves the rest.
struct DeviceInfo_S
{
    std::string bl = "1.0";
    std::string ap = "0.03.56";
    std::string font = "9";
    std::string agps = "2026/12/01 ~ 2026/12/08";
    std::string used = "57";
    std::string model = "VX-5200RR";

    // Position is what gives a string its meaning: ap is at index 1, font at 3, agps at 6, the
    // network name at 7, model at 8 and used at 9. The "x" entries only hold places, so dropping
    // one would shift everything after it.
    std::vector<std::string> strings() const
    {
        return {bl, ap, "x", font, "x", "1.00.01", agps, "KELVRA8000001", model, used};
    }
    // Built from strings(), so that the page and the simulator can be given the same values in the
    // same order.
    std::vector<CString> wideStrings() const
    {
        std::vector<CString> out;
        // The loop keeps the vector returned by strings() alive until it ends, so the references
        // into it stay valid.
        for (const std::string& s : strings())
            out.push_back(wide(s));
        return out;
    }
};

class WiFiPageTest : public testing::Test
{
protected:
    // The address settings and the work folder go in before the client connects, and the port is
    // taken from the simulator, which as a member already exists here.
    void SetUp() override
    {
        m_strWork = testenv::makeTempDir("wifiwork");
        CRegistrySetting::g_SetWifiHost(L"127.0.0.1");
        CRegistrySetting::g_SetWifiPort(m_sim.port());
        CRegistrySetting::g_SetWifiWorkFolder(wide(m_strWork));
        // The database object outlives a single test, so each one gets an empty folder; otherwise
        // rows added by an earlier test could enable Update here.
        CWiFiModelVerDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        m_pClient = std::make_unique<CTcpSocketConnect>(m_clock);
        // A failure here ends SetUp and skips the test body, but TearDown still runs; m_pFrame is
        // then still null and deleting it does nothing.
        ASSERT_EQ(1, m_pClient->socketConnect());
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "window");
        m_pFrame->Show();
    }
    void TearDown() override
    {
        // At once: the pages use the client, which goes with the fixture.
        delete m_pFrame;
        m_pClient.reset();
    }

    // The model is fixed to the default of DeviceInfo_S, since a row for another model would not
    // count as newer for this device. A failed insert leaves only this helper; the test carries
    // on, marked as failed.
    void addNewest(const wchar_t* ap, const wchar_t* bl, int font)
    {
        WiFiModelVer_S row;
        row.model = L"VX-5200RR";
        row.ap = ap;
        row.bl = bl;
        row.font = font;
        ASSERT_TRUE(CWiFiModelVerDb::getInstance()->insertModelVersion(&row));
    }
    // The name may carry a subfolder, as in "VX-5200RR/5200RR.plv", so the parent folders are made
    // before the file is written.
    void workFile(const std::string& name, const std::string& content)
    {
        const std::string path = m_strWork + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testenv::writeFile(path, content);
    }
    // The id must belong to a control on the page, as the found window is used directly.
    static wxString label(wxWindow* page, int id) { return page->FindWindow(id)->GetLabel(); }
    static bool enabled(wxWindow* page, int id) { return page->FindWindow(id)->IsEnabled(); }
    // False means the page was still busy after 20 seconds. True says only that no work is
    // running, also when none was started or it failed, so callers check the messages or uploads
    // as well.
    template <class Page> static bool waitIdle(Page& page)
    {
        return testenv::pumpUntil([&page] { return !page.busy(); }, std::chrono::seconds(20));
    }

    // Members are built in this order and destroyed in reverse: the clock comes before the client
    // that refers to it, and m_gui before the scope that installs it.
    CManualDevClock m_clock;
    testenv::FakeGuiServices m_gui;
    testenv::CScopedGuiServices m_guiScope{m_gui};
    testenv::SimWifiLogger m_sim;
    std::string m_strWork;
    std::unique_ptr<CTcpSocketConnect> m_pClient;
    wxFrame* m_pFrame = nullptr;
};

// Each row makes exactly one part newer and keeps the others equal to the device's, so exactly one
// upload is expected.
TEST_F(WiFiPageTest, FirmwareUpdateSendsTheNewerPartsAndNamesTheNextStep)
{
    struct Row_S
    {
        const wchar_t* ap;
        int font;
        int kind;
        const char* image;
        int message;
    };
    // AP 0.03.60 against the device's 0.03.56: a restart; the font alone (12 beats 9): the
    // device's own setting.
    const Row_S rows[] = {{L"0.03.60", 9, CTcpSocketConnect::kUploadApplication, "5200RR.plv", 1075},
                          {L"0.03.56", 12, CTcpSocketConnect::kUploadFont, "FONT.PLV", 1076}};
    for (const Row_S& row : rows)
    {
        SCOPED_TRACE(row.message);
        // A fresh database for each round, so that the 0.03.60 of the first round is not on offer
        // in the second, where only the font may be newer.
        CWiFiModelVerDb::getInstance()->reRoot(wide(testenv::makeTempDir("env")));
        addNewest(row.ap, L"1.0", row.font);
        workFile(std::string("VX-5200RR/") + row.image, std::string(3000, 'i'));
        m_sim.clearUploads();
        m_gui.reset();

        auto* page = new CDlgWiFiFirmware(m_pFrame, *m_pClient);
        page->setDeviceInfo(DeviceInfo_S{}.wideStrings());
        EXPECT_TRUE(enabled(page, CDlgWiFiFirmware::IDC_UPDATE));
        EXPECT_EQ(wxString(row.ap), label(page, CDlgWiFiFirmware::IDC_AP_NEWEST));
        EXPECT_EQ("0.03.56", label(page, CDlgWiFiFirmware::IDC_AP_DEVICE));
        EXPECT_EQ("KELVRA8000001", label(page, CDlgWiFiFirmware::IDC_SSID));

        page->OnBnClickedUpdate();
        // The handler returns while the upload is still running, so the results can be read only
        // after waitIdle.
        EXPECT_TRUE(page->busy());
        ASSERT_TRUE(waitIdle(*page));
        const auto uploads = m_sim.uploads();
        ASSERT_EQ(1u, uploads.size());
        EXPECT_EQ(row.kind, uploads[0].kind);
        EXPECT_EQ(std::string(3000, 'i'), uploads[0].content);
        EXPECT_EQ(std::vector<CString>{lang(row.message)}, m_gui.messages());
        page->Destroy();
    }
}

TEST_F(WiFiPageTest, FirmwareUpdateStaysOffWithoutANewerPartAndReportsAFailedUpload)
{
    auto* page = new CDlgWiFiFirmware(m_pFrame, *m_pClient);
    // No row for the model: nothing to offer.
    page->setDeviceInfo(DeviceInfo_S{}.wideStrings());
    EXPECT_FALSE(enabled(page, CDlgWiFiFirmware::IDC_UPDATE));
    // The placeholder shown when the database has no row for the model.
    EXPECT_EQ("x.xx.xx", label(page, CDlgWiFiFirmware::IDC_AP_NEWEST));

    // A newer part whose image is missing: the upload fails.
    addNewest(L"0.03.60", L"1.0", 9);
    // The same strings are handed over again because the new row is taken into account only when
    // the device information is set.
    page->setDeviceInfo(DeviceInfo_S{}.wideStrings());
    ASSERT_TRUE(enabled(page, CDlgWiFiFirmware::IDC_UPDATE));
    page->OnBnClickedUpdate();
    ASSERT_TRUE(waitIdle(*page));
    EXPECT_TRUE(m_sim.uploads().empty());
    // The link still stands: the user is told to try again.
    EXPECT_EQ(std::vector<CString>{lang(1070) + L"\n\n" + lang(2673)}, m_gui.messages());
}

// One page goes through three stages: no data file, a file the logger refuses, and a file it
// accepts. Messages are reset between them, so each list holds one stage only.
TEST_F(WiFiPageTest, AgpsUploadWaitsForTheDeviceThenShowsItsNewValidity)
{
    auto* page = new CDlgWiFiFirmware(m_pFrame, *m_pClient);
    DeviceInfo_S device;
    page->setDeviceInfo(device.wideStrings());
    EXPECT_EQ("2026/12/01 ~ 2026/12/08", label(page, CDlgWiFiFirmware::IDC_AGPS_VALID));

    // Without the data file nothing is sent, and the reason is said: no storage to bring it
    // from (none set, or one that is not https), or not brought yet.
    m_sim.clearRequests();
    const std::pair<const wchar_t*, int> storages[] = {
        {L"", 2520}, {L"http://127.0.0.1:1/store", 2520}, {L"https://127.0.0.1:1/store", 2521}};
    for (const auto& [storage, message] : storages)
    {
        SCOPED_TRACE(message);
        CRegistrySetting::g_SetWebStorageUrl(storage);
        m_gui.reset();
        page->OnBnClickedAgpsUpdate();
        ASSERT_TRUE(waitIdle(*page));
        EXPECT_EQ(std::vector<CString>{lang(message)}, m_gui.messages());
    }
    CRegistrySetting::g_SetWebStorageUrl(L"");
    // The requests were cleared before the loop, so this covers all three storages.
    EXPECT_TRUE(m_sim.requests().empty());
    EXPECT_TRUE(m_sim.uploads().empty());

    // A logger that does not take the file.
    workFile("mgaoffline.ubx", std::string(5000, 'u'));
    m_sim.setFault(0xFD, 0x02, testenv::SimWifiFault::WrongStatus);
    m_gui.reset();
    page->OnBnClickedAgpsUpdate();
    ASSERT_TRUE(waitIdle(*page));
    EXPECT_EQ(std::vector<CString>{lang(2522) + L"\n\n" + lang(2673)}, m_gui.messages());
    EXPECT_EQ("2026/12/01 ~ 2026/12/08", label(page, CDlgWiFiFirmware::IDC_AGPS_VALID));
    m_sim.setFault(0xFD, 0x02, testenv::SimWifiFault::None);

    m_gui.reset();
    device.agps = "2026/12/15 ~ 2026/12/22";
    // Only the simulator gets the new dates. The page is not told through setDeviceInfo, so its
    // label can change only if it asks the device again after the upload.
    m_sim.setInfoStrings(device.strings());
    const int64_t before = m_clock.nowMs();
    page->OnBnClickedAgpsUpdate();
    ASSERT_TRUE(waitIdle(*page));
    // The settling time is measured on the clock given to the client, not in real time.
    EXPECT_GE(m_clock.nowMs() - before, CDlgWiFiFirmware::kAgpsSettleMs);
    EXPECT_EQ(std::vector<CString>{lang(959)}, m_gui.messages());
    EXPECT_EQ("2026/12/15 ~ 2026/12/22", label(page, CDlgWiFiFirmware::IDC_AGPS_VALID));
    // Checked first because back() on an empty list is undefined. The last entry is the one that
    // counts, as the refused try may have left one too.
    ASSERT_FALSE(m_sim.uploads().empty());
    EXPECT_EQ(CTcpSocketConnect::kUploadAgps, m_sim.uploads().back().kind);
}

TEST_F(WiFiPageTest, InfoPageShowsStorageAndRenamesOnlyAChangedName)
{
    auto* page = new CDlgWiFiDevInfo(m_pFrame, *m_pClient);
    const wxString empty = lang(680).GetString() + wxString(" 0%");
    EXPECT_EQ(empty, label(page, CDlgWiFiDevInfo::IDC_MEMORY_LABEL));

    // An old firmware: no renaming, the storage line stays.
    DeviceInfo_S device;
    device.ap = "0.03.49";
    page->setDeviceInfo(device.wideStrings());
    EXPECT_EQ("VX-5200RR", label(page, CDlgWiFiDevInfo::IDC_MODEL));
    EXPECT_FALSE(enabled(page, CDlgWiFiDevInfo::IDC_RENAME));
    EXPECT_FALSE(enabled(page, CDlgWiFiDevInfo::IDC_NEW_NAME));
    // The strings carry "57" as used storage here too, yet the line stays at 0% for this older
    // version.
    EXPECT_EQ(empty, label(page, CDlgWiFiDevInfo::IDC_MEMORY_LABEL));

    // The same page gets the newer version next, so the controls switched off above must come on
    // again.
    page->setDeviceInfo(DeviceInfo_S{}.wideStrings());
    EXPECT_TRUE(enabled(page, CDlgWiFiDevInfo::IDC_RENAME));
    EXPECT_EQ(57, static_cast<wxGauge*>(page->FindWindow(CDlgWiFiDevInfo::IDC_MEMORY_BAR))->GetValue());
    EXPECT_EQ(lang(680).GetString() + wxString(" 57%"), label(page, CDlgWiFiDevInfo::IDC_MEMORY_LABEL));

    // The current name typed again sends nothing.
    page->setDeviceName(L"Kart 7");
    auto* field = static_cast<wxTextCtrl*>(page->FindWindow(CDlgWiFiDevInfo::IDC_NEW_NAME));
    field->SetValue("Kart 7");
    m_sim.clearRequests();
    page->OnBnClickedRename();
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(m_sim.requests().empty());

    // An empty field differs from the name: the device gets a name file of its mark alone.
    field->SetValue("");
    page->OnBnClickedRename();
    ASSERT_TRUE(waitIdle(*page));
    // The fallback "none" keeps a file that was never written apart from one with the wrong
    // content.
    EXPECT_EQ(std::string("\xFF\xFE"), m_sim.file("/CONFIG/DeviceName.txt").value_or("none"));
    EXPECT_EQ("", label(page, CDlgWiFiDevInfo::IDC_CURRENT_NAME));
    // One message for two clicks: the unchanged name above produced none.
    EXPECT_EQ(std::vector<CString>{lang(959)}, m_gui.messages());
}

// After the refusal the label still shows the name the logger has, while the field keeps what was
// typed, ready for another try.
TEST_F(WiFiPageTest, ARenameTheLoggerRefusesIsSaidAndKeepsTheOldName)
{
    auto* page = new CDlgWiFiDevInfo(m_pFrame, *m_pClient);
    page->setDeviceInfo(DeviceInfo_S{}.wideStrings());
    page->setDeviceName(L"Kart 7");
    auto* field = static_cast<wxTextCtrl*>(page->FindWindow(CDlgWiFiDevInfo::IDC_NEW_NAME));
    field->SetValue("Kart 8");
    // The name file arrives, but the logger answers the move into its settings with a refusal.
    m_sim.setFault(0xFD, 0x01, testenv::SimWifiFault::WrongStatus);
    page->OnBnClickedRename();
    ASSERT_TRUE(waitIdle(*page));
    CString expected;
    // The new name comes first and the old one second; swapped, the text would not match.
    expected.Format(plat::runtimeFormat(lang(2524).GetString()), L"Kart 8", L"Kart 7");
    expected += L"\n\n" + lang(2673);
    EXPECT_EQ(std::vector<CString>{expected}, m_gui.messages());
    EXPECT_EQ("Kart 7", label(page, CDlgWiFiDevInfo::IDC_CURRENT_NAME));
    EXPECT_EQ("Kart 8", field->GetValue());
}
} // namespace
