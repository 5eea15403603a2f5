// The device panel on a real window, fed by real notifications, on a temp folder as the drive.
#include "DlgUserNameSetting.h"

#include "DeviceNameFile.h"
#include "LangString.h"
#include "NotifyData.h"
#include "hxlNotifyRegistry.h"
#include "support/DisplayLanguage.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"
#include "support/ui/UiPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{
// Stands in for the panel's owner and notes each call. The tests can then tell that a button
// reached the host, how often, and with which name, without any real device work.
class RecordingHost : public devicePanelHost_V
{
public:
    void readLog() override { ++m_nReads; }
    void clearLog() override { ++m_nClears; }
    void resetDevice() override { ++m_nResets; }
    void deviceRenamed(const CString& name) override { m_renamed.push_back(name.str()); }

    int m_nReads = 0;
    int m_nClears = 0;
    int m_nResets = 0;
    std::vector<std::wstring> m_renamed;
};

// The buttons whose state depends on the attached device. The tests loop over them to check that
// all are off.
const int kButtons[] = {CDlgUserNameSetting::IDC_RENAME,   CDlgUserNameSetting::IDC_READ_LOG,
                        CDlgUserNameSetting::IDC_CLEAR_LOG, CDlgUserNameSetting::IDC_SETTINGS,
                        CDlgUserNameSetting::IDC_RESET,    CDlgUserNameSetting::IDC_CHANGE};

// Puts the panel in a real frame and feeds it through the application's notification registry, so
// the tests exercise its subscriptions as well as its display. m_host is handed to the panel by
// address.
class DevicePanelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "panel");
        // The panel is a child of the frame and is deleted along with it, so TearDown() destroys
        // only the frame.
        m_pPanel = new CDlgUserNameSetting(m_pFrame, &m_host, "User Setting");
        m_pFrame->Show();
        m_strDrive = testenv::makeTempDir() + "/";
        std::filesystem::create_directories(m_strDrive + "Config");
    }
    void TearDown() override { m_pFrame->Destroy(); }

    // Announces a device the way the program does. A negative type means that it was removed. The
    // state is a local variable, and the tests read the panel straight after the call, so the
    // panel must have dealt with it by then.
    void attach(int type, int percent, const std::string& drive)
    {
        DeviceStateInfo_S state;
        state.devModel = type;
        state.drivePath = CString(std::wstring(drive.begin(), drive.end()));
        state.usedPercent = percent;
        state.attached = type >= 0;
        getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_STATE, &state);
    }
    wxWindow* win(int id) const { return m_pPanel->FindWindow(id); }
    wxString label(int id) const { return win(id)->GetLabel(); }
    bool enabled(int id) const { return win(id)->IsEnabled(); }
    bool shown(int id) const { return win(id)->IsShown(); }
    int bar() const { return static_cast<wxGauge*>(win(CDlgUserNameSetting::IDC_MEMORY_BAR))->GetValue(); }
    wxString nameBox() const { return static_cast<wxTextCtrl*>(win(CDlgUserNameSetting::IDC_NAME))->GetValue(); }
    // The raw bytes of the name file, empty if there is none.
    std::string nameFile() const
    {
        std::ifstream in(m_strDrive + "Config/DeviceName.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    RecordingHost m_host;
    wxFrame* m_pFrame = nullptr;
    CDlgUserNameSetting* m_pPanel = nullptr;
    std::string m_strDrive;
};
} // namespace

TEST_F(DevicePanelTest, DriveDevicesShowTheirNameAndMemory)
{
    // The file must exist before the device is announced, as that is when the panel reads it. It
    // has two lines, to show which one counts.
    ASSERT_TRUE(CDeviceNameFile::write(CString(std::wstring(m_strDrive.begin(), m_strDrive.end())) +
                                           L"Config/DeviceName.txt",
                                       L"old\r\nABC"));
    attach(1, 37, m_strDrive);
    EXPECT_EQ(nameBox(), "ABC") << "the last line, the folder found in any case";
    EXPECT_EQ(bar(), 37);
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_MEMORY_LABEL), "Used Memory: 37 %");
    for (int id : {CDlgUserNameSetting::IDC_NAME_GROUP, CDlgUserNameSetting::IDC_NAME, CDlgUserNameSetting::IDC_RENAME})
        EXPECT_TRUE(shown(id)) << id;
    // A device of this type has no options of its own, so that whole group is hidden.
    for (int id : {CDlgUserNameSetting::IDC_CONFIG_GROUP, CDlgUserNameSetting::IDC_VIBRATION_VALUE,
                   CDlgUserNameSetting::IDC_SETTINGS, CDlgUserNameSetting::IDC_RESET, CDlgUserNameSetting::IDC_CHANGE})
        EXPECT_FALSE(shown(id)) << id;
    EXPECT_TRUE(enabled(CDlgUserNameSetting::IDC_RENAME));
    EXPECT_FALSE(enabled(CDlgUserNameSetting::IDC_SETTINGS));

    // The same drive with another type: now the settings button appears as well.
    attach(3, 37, m_strDrive);
    EXPECT_TRUE(shown(CDlgUserNameSetting::IDC_SETTINGS));
    EXPECT_TRUE(enabled(CDlgUserNameSetting::IDC_SETTINGS));
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_SETTINGS), "Configure...");

    // Removed: every button off, the groups as they were, the name and memory cleared.
    attach(-1, -5, "");
    // Shown and enabled are separate matters: on removal the buttons are greyed, while the layout
    // stays, as the next check shows.
    for (int id : kButtons)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(shown(CDlgUserNameSetting::IDC_NAME));
    EXPECT_EQ(nameBox(), "");
    EXPECT_EQ(bar(), 0);
    EXPECT_EQ(m_pPanel->usedMemory(), 0) << "negative shown as 0";
}

TEST_F(DevicePanelTest, SerialReceiverShowsItsOptionsAndKeepsTheDrive)
{
    // A drive comes first so that there is a root to keep; the receiver that follows has an empty
    // path.
    attach(1, 10, m_strDrive);
    attach(0, 0, "");
    CDeviceInfo info;
    info.vibrationDetector = 1;
    info.buzzer = 0;
    // An option that was not read must be shown as "[ Stop Log ]", just as if overwriting were
    // off.
    info.overwriteWhenFull = CDeviceInfo::kOptionNotSet;
    info.memoryUsedPercent = 12;
    // From the watcher's thread: handed to the GUI thread as a copy.
    std::thread([&info] { getAppNotifyRegistry().broadcast(-1, NOTIFY_DEVICE_DATA_CHANGED, &info); }).join();
    // Changed after the broadcast but before the GUI thread handles it. The label must still say
    // "[ Off ]", which proves that the panel works on its own copy.
    info.buzzer = 1;
    // Nothing has been handled until the events are pumped. The bar moving from 0 to 12 is the
    // sign that the data has arrived.
    ASSERT_TRUE(testenv::pumpUntil([&] { return bar() == 12; }));

    EXPECT_EQ(label(CDlgUserNameSetting::IDC_VIBRATION_VALUE), "[ On ]");
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_BUZZER_VALUE), "[ Off ]");
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_FULL_VALUE), "[ Stop Log ]");
    EXPECT_FALSE(shown(CDlgUserNameSetting::IDC_NAME));
    EXPECT_FALSE(shown(CDlgUserNameSetting::IDC_RENAME));
    EXPECT_TRUE(shown(CDlgUserNameSetting::IDC_CONFIG_GROUP));
    for (int id : {CDlgUserNameSetting::IDC_READ_LOG, CDlgUserNameSetting::IDC_CLEAR_LOG, CDlgUserNameSetting::IDC_RESET,
                   CDlgUserNameSetting::IDC_CHANGE})
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_EQ(nameBox(), "") << "a receiver has no name here";
    // The receiver's empty path must not replace the root of the drive attached before it.
    EXPECT_EQ(m_pPanel->driveRoot().str(), std::wstring(m_strDrive.begin(), m_strDrive.end()));

    // Sends the click through the button's own handler, so the binding is checked along with the
    // call to the host.
    wxCommandEvent click(wxEVT_BUTTON, CDlgUserNameSetting::IDC_RESET);
    win(CDlgUserNameSetting::IDC_RESET)->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(m_host.m_nResets, 1);
}

TEST_F(DevicePanelTest, NoDeviceYetEnablesNothing)
{
    TreeSelection_S selection;
    selection.kind = 1;
    // Selecting something in the tree makes the panel update itself; with no device attached that
    // must not enable a button.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_TREE_NODE_SELECTED, &selection);
    for (int id : kButtons)
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(DevicePanelTest, RenameWritesTheFileAndTellsTheTree)
{
    attach(1, 5, m_strDrive);
    auto* box = static_cast<wxTextCtrl*>(win(CDlgUserNameSetting::IDC_NAME));

    // Unchanged: nothing written, nothing said.
    m_pPanel->OnBnClickedRename();
    // The name box still holds what the panel put there, so there is no change to save.
    EXPECT_TRUE(m_host.m_renamed.empty());
    EXPECT_FALSE(std::filesystem::exists(m_strDrive + "Config/DeviceName.txt"));

    // A letter outside ASCII, so that the encoding of the file matters.
    box->SetValue(L"K\u00e9");
    {
        testenv::ModalScript script;
        script.answer("Update Completed!", wxID_OK);
        m_pPanel->OnBnClickedRename();
    }
    // The mark, then two bytes for each letter: FF FE, 4B 00, E9 00. The length of 6 is given
    // because the zeros inside would otherwise end the string early.
    EXPECT_EQ(nameFile(), std::string("\xFF\xFE" "K\0\xE9\0", 6));
    ASSERT_EQ(m_host.m_renamed.size(), 1u);
    EXPECT_EQ(m_host.m_renamed[0], L"K\u00e9");

    // A drive that cannot be written: reported, the name and tree unchanged.
    std::filesystem::remove_all(m_strDrive + "Config");
    std::ofstream(m_strDrive + "Config") << "a file where the folder was";
    // Must differ from the current name, or the panel would stop before trying to write.
    box->SetValue("Other");
    {
        testenv::ModalScript script;
        script.answer("The device could not be written.", wxID_OK);
        m_pPanel->OnBnClickedRename();
    }
    // The new name is taken over only after a successful write, so the panel keeps the earlier one
    // and the host hears nothing more.
    EXPECT_EQ(m_pPanel->deviceName().str(), L"K\u00e9");
    EXPECT_EQ(m_host.m_renamed.size(), 1u);
}

TEST_F(DevicePanelTest, LanguageChangeAddsColonsToTheOptionLabels)
{
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_VIBRATION_LABEL), "Vibration Detector");
    // Only the notification is sent and the language stays the same, so the added colons come from
    // the relabelling itself.
    getAppNotifyRegistry().broadcast(-1, NOTIFY_LANGUAGE_CHANGED, nullptr);
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_VIBRATION_LABEL), "Vibration Detector:");
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_BUZZER_LABEL), "Buzzer:");
    EXPECT_EQ(label(CDlgUserNameSetting::IDC_MEMORY_LABEL), "Used Memory: 0 %");
}

TEST_F(DevicePanelTest, LanguageChangeRelabelsEveryText)
{
    testenv::DisplayLanguage language;
    for (WORD lang : testenv::kLanguagesThereAndBack)
    {
        // The test sends no notification of its own here; switching the language is enough to have
        // the panel relabelled.
        language.switchTo(lang);
        auto text = [lang](int id) { return wxString(testenv::langTextIn(lang, id)); };
        // Built anew for each language. The dots, colons and the percentage are not part of the
        // language texts but are added by the panel, so they are expected in every language.
        const std::pair<int, wxString> labels[] = {
            {CDlgUserNameSetting::IDC_NAME_GROUP, text(675)},
            {CDlgUserNameSetting::IDC_MEMORY_GROUP, text(682)},
            {CDlgUserNameSetting::IDC_CONFIG_GROUP, text(683)},
            {CDlgUserNameSetting::IDC_RENAME, text(677)},
            {CDlgUserNameSetting::IDC_READ_LOG, text(678)},
            {CDlgUserNameSetting::IDC_CLEAR_LOG, text(679)},
            {CDlgUserNameSetting::IDC_FULL_LABEL, text(686)},
            {CDlgUserNameSetting::IDC_RESET, text(954) + "..."},
            {CDlgUserNameSetting::IDC_CHANGE, text(691)},
            {CDlgUserNameSetting::IDC_VIBRATION_LABEL, text(684) + ":"},
            {CDlgUserNameSetting::IDC_MEMORY_LABEL, text(680) + " 0 %"},
        };
        for (const auto& [id, expected] : labels)
            EXPECT_EQ(expected, label(id)) << lang << " " << id;
    }
}
