// The drive logger's settings dialog on a temp folder as the drive, with its real record file.
#include "Dlg7500RRConfig.h"

#include "DlgNumPad.h"
#include "LangString.h"
#include "LoggerSettingsRules.h"
#include "WriteFailure.h"
#include "Platform/FormatW.h"
#include "support/FileSizeLimit.h"
#include "support/FolderNames.h"
#include "support/LeBytes.h"
#include "support/TestEnv.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
// Time zone +8, 10 Hz, sleep on after 600 s, BLE off, buzzer on, 10.0 km/h; every other byte set
// so a stray write shows.
testenv::LeBytes loggerRecord()
{
    // The fill starts at 0x31 and steps by 5, wrapping at 256, so the 96 bytes are all different
    // and none is zero. Byte 4, for example, holds 0x31 + 20 = 0x45.
    testenv::LeBytes b(96);
    for (size_t i = 0; i < 96; ++i)
        b.bytes()[i] = uint8_t(0x31 + 5 * i);
    // Offset 6 holds the time zone and 8 the index of the rate. The 7 and 9 at offsets 12 and 16
    // are deliberately not 1, the value a save puts there, so the replacement can be seen.
    b.put<int16_t>(6, 8).put<uint32_t>(8, 1).put<uint32_t>(12, 7).put<uint32_t>(16, 9);
    // Bytes 32, 34 and 35 are the switches for sleep, BLE and the buzzer.
    b.bytes()[32] = 1;
    b.bytes()[34] = 0;
    b.bytes()[35] = 1;
    // The sleep time is stored in seconds, while the dialog shows minutes: 600 becomes 10.
    b.put<float>(40, 10.0f).put<uint32_t>(80, 600);
    return b;
}

// Gives each test its own folder as the drive, with an empty config folder and a fixed amount of
// space. A test writes the record itself, before setDrive(), or leaves it out to see what the
// dialog does without one.
class LoggerSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The slash at the end matters, since the paths are built by plain joining.
        m_strDrive = testenv::makeTempDir() + "/";
        std::filesystem::create_directories(m_strDrive + "config");
        // Fixed figures keep the memory display independent of the real disk: 1000 - 750 = 250
        // used, which is 25 %.
        setDriveSpaceReader([](const CString&, uint64_t& total, uint64_t& available) {
            total = 1000;
            available = 750;
            return true;
        });
    }
    // The reader is set through a free function and outlives the fixture, so it has to be taken
    // out again here.
    void TearDown() override { setDriveSpaceReader(nullptr); }

    std::string cfgPath() const { return m_strDrive + "config/system.cfg"; }
    // Reads a whole file in binary, by default the record. A file that cannot be opened gives an
    // empty string, not an error.
    std::string fileBytes(const std::string& path = std::string()) const
    {
        std::ifstream in(path.empty() ? cfgPath() : path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Widens byte by byte, which is right for ASCII paths only.
    CString root() const { return CString(std::wstring(m_strDrive.begin(), m_strDrive.end())); }
    // Gives null both for an unknown id and for a control of another type.
    template <class T> T* ctl(wxWindow& dlg, int id) { return dynamic_cast<T*>(dlg.FindWindow(id)); }
    wxString text(wxWindow& dlg, int id) { return dlg.FindWindow(id)->GetLabel(); }

    std::string m_strDrive;
};

// What the dialog says when the drive refused a write with `err`.
CString deviceNotWritten(int err)
{
    // Built from the same language text and reason as the dialog uses, so the test does not fix
    // the wording. The format comes from a table at run time, hence runtimeFormat().
    CString text;
    text.Format(plat::runtimeFormat(langString(2560).GetString()), writeFailureReason(err).GetString());
    return text;
}

uint8_t checkOf(std::string bytes)
{
    // XOR of every byte but number 4, where the checksum itself is kept, so the result is the same
    // whether or not that byte is already filled. For the bytes 1, 2, 3, 4, 5 it gives 1 ^ 2 ^ 3 ^
    // 4 = 4.
    uint8_t x = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        x ^= i == 4 ? 0 : uint8_t(bytes[i]);
    return x;
}
} // namespace

TEST_F(LoggerSettingsTest, ShowsTheRecordAndOkWritesOnlyTheEditedFields)
{
    const testenv::LeBytes original = loggerRecord();
    // The record and the version file must be there before setDrive(), which loads them.
    original.writeTo(cfgPath());
    // The lines vary on purpose: one has a space after the colon, which shows up as a double space
    // in the label, and "BL:x" must not be taken for the "VersionBL" line.
    std::ofstream(m_strDrive + "config/Device.SYS") << "VersionAP: 1.02\r\nVersionBL:0.9\r\nBL:x\r\nSN:77\r\n";

    // The dialog is never shown; its controls can be read and pressed without that.
    Dlg7500RRConfig dlg(nullptr);
    dlg.setDrive(root());
    ASSERT_TRUE(dlg.hasRecord());
    EXPECT_EQ(ctl<wxChoice>(dlg, Dlg7500RRConfig::IDC_TIME_ZONE)->GetStringSelection(), "+8");
    EXPECT_EQ(ctl<wxChoice>(dlg, Dlg7500RRConfig::IDC_RATE)->GetStringSelection(), "10Hz");
    EXPECT_TRUE(ctl<wxCheckBox>(dlg, Dlg7500RRConfig::IDC_SLEEP)->GetValue());
    EXPECT_FALSE(ctl<wxCheckBox>(dlg, Dlg7500RRConfig::IDC_BLE)->GetValue());
    EXPECT_TRUE(ctl<wxCheckBox>(dlg, Dlg7500RRConfig::IDC_BUZZER)->GetValue());
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_SLEEP_MINUTES), "10");
    // The slider counts in minutes like the label: 600 s / 60 = 10.
    EXPECT_EQ(ctl<wxSlider>(dlg, Dlg7500RRConfig::IDC_SLEEP_SLIDER)->GetValue(), 10);
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_START_SPEED), "10.0");
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_FW_VERSION), "FW Ver.:  1.02");
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_BL_VERSION), "BL Ver.: 0.9");
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_BLE_SN), "BLE SN: 77");
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_MEMORY_LABEL), "Used Memory:  25 %");
    EXPECT_EQ(ctl<wxGauge>(dlg, Dlg7500RRConfig::IDC_MEMORY_BAR)->GetValue(), 250);

    // Nothing was edited, so whatever differs in the file afterwards comes from the save itself.
    ASSERT_TRUE(dlg.saveSettings());
    std::string expected(original.bytes().begin(), original.bytes().end());
    testenv::LeBytes want = original;
    // A save sets these two words to 1 whatever was read, here 7 and 9. All the rest of the
    // record, including the fill bytes, must come back as it was.
    want.put<uint32_t>(12, 1).put<uint32_t>(16, 1);
    expected.assign(want.bytes().begin(), want.bytes().end());
    // The checksum comes last because it covers the two words changed above.
    expected[4] = char(checkOf(expected));
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(LoggerSettingsTest, SleepMinutesAndUnknownListValuesRoundTrip)
{
    testenv::LeBytes record = loggerRecord();
    // 330 s is five and a half minutes, and neither rate 7 nor zone 20 has an entry in its list.
    record.put<uint32_t>(80, 330).put<uint32_t>(8, 7).put<int16_t>(6, 20);
    record.writeTo(cfgPath());

    Dlg7500RRConfig dlg(nullptr);
    dlg.setDrive(root());
    // Whole minutes only: 330 / 60 gives 5 and the remainder is dropped.
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_SLEEP_MINUTES), "5");
    EXPECT_EQ(ctl<wxChoice>(dlg, Dlg7500RRConfig::IDC_RATE)->GetSelection(), wxNOT_FOUND);

    // Unticking sleep disables its controls; the minutes are kept all the same.
    auto* sleep = ctl<wxCheckBox>(dlg, Dlg7500RRConfig::IDC_SLEEP);
    // SetValue() sends no event in wxWidgets, so the click is made up by hand below; without it
    // the dialog would not learn of the change.
    sleep->SetValue(false);
    wxCommandEvent tick(wxEVT_CHECKBOX, Dlg7500RRConfig::IDC_SLEEP);
    tick.SetEventObject(sleep);
    sleep->GetEventHandler()->ProcessEvent(tick);
    EXPECT_FALSE(dlg.FindWindow(Dlg7500RRConfig::IDC_SLEEP_SLIDER)->IsEnabled());
    EXPECT_FALSE(dlg.FindWindow(Dlg7500RRConfig::IDC_MINS)->IsEnabled());

    ASSERT_TRUE(dlg.saveSettings());
    const std::string written = fileBytes();
    const std::string read(record.bytes().begin(), record.bytes().end());
    // The span takes in the words at 12 and 16 as well. With a known rate a save sets them to 1,
    // but here they keep their 7 and 9.
    EXPECT_EQ(written.substr(6, 14), read.substr(6, 14)) << "unknown rate and zone: bytes 6-19 as read";
    EXPECT_EQ(uint8_t(written[32]), 0);
    // The shown 5 minutes are written back as 5 * 60 = 300 s, not the 330 that were read. In
    // little-endian order that is 0x2C and 0x01: 44 + 256 = 300.
    EXPECT_EQ(uint8_t(written[80]) | uint8_t(written[81]) << 8, 300);
}

TEST_F(LoggerSettingsTest, KeypadsSetTheNumbersClampedToTheirRanges)
{
    loggerRecord().writeTo(cfgPath());
    Dlg7500RRConfig dlg(nullptr);
    dlg.setDrive(root());

    // Two keypads are scripted, and they are used up in this order: first the start speed, then
    // the sleep minutes. The loop that presses the buttons must keep the same order.
    testenv::ModalScript script;
    script.interact("", [](wxDialog& pad) {
        for (int d : {1, 0, 0, 0})
            ASSERT_TRUE(testenv::pressButton(pad, CDlgNumPad::digitId(d)));
        // The pad itself takes 1000; the limit is applied when the dialog receives the number.
        EXPECT_EQ(pad.FindWindow(CDlgNumPad::IDC_DISPLAY)->GetLabel(), "1000");
        EXPECT_TRUE(testenv::pressButton(pad, CDlgNumPad::IDC_OK));
    });
    script.interact("", [](wxDialog& pad) {
        EXPECT_FALSE(pad.FindWindow(CDlgNumPad::IDC_POINT)->IsEnabled()) << "whole minutes only";
        ASSERT_TRUE(testenv::pressButton(pad, CDlgNumPad::digitId(3)));
        EXPECT_TRUE(testenv::pressButton(pad, CDlgNumPad::IDC_OK));
    });
    for (int id : {Dlg7500RRConfig::IDC_START_SPEED, Dlg7500RRConfig::IDC_SLEEP_MINUTES})
        EXPECT_TRUE(testenv::pressButton(dlg, id));
    // Both ends of clamping are covered: 1000 comes down to 999.9, and 3 minutes go up to the
    // smallest value, 5.
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_START_SPEED), "999.9");
    EXPECT_EQ(text(dlg, Dlg7500RRConfig::IDC_SLEEP_MINUTES), "5");
    // The slider has to follow a number typed on the pad.
    EXPECT_EQ(ctl<wxSlider>(dlg, Dlg7500RRConfig::IDC_SLEEP_SLIDER)->GetValue(), 5);
}

TEST_F(LoggerSettingsTest, MissingRecordOffersOnlyFactoryResetAndFailuresAreReported)
{
    // The config folder exists but is empty, so there is no record to load and nothing a save
    // could start from.
    Dlg7500RRConfig dlg(nullptr);
    dlg.setDrive(root());
    EXPECT_FALSE(dlg.hasRecord());
    EXPECT_FALSE(dlg.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_FALSE(dlg.FindWindow(Dlg7500RRConfig::IDC_TIME_ZONE)->IsEnabled());
    EXPECT_TRUE(dlg.FindWindow(Dlg7500RRConfig::IDC_FACTORY_RESET)->IsEnabled());
    EXPECT_TRUE(dlg.FindWindow(wxID_CANCEL)->IsEnabled());

    {
        testenv::ModalScript script;
        script.answer("Are you sure to reset the device setting?", wxID_YES);
        EXPECT_TRUE(testenv::pressButton(dlg, Dlg7500RRConfig::IDC_FACTORY_RESET));
    }
    // The expected bytes come from the same rules the program uses, so this checks that the
    // defaults reach the file whole, not what they are.
    const SystemCfg_S factory = factoryDefaultSystemCfg();
    // The new file has an upper-case name, so cfgPath() would not find it on a file system that
    // tells case apart.
    EXPECT_EQ(fileBytes(m_strDrive + "config/SYSTEM.CFG"), std::string(factory.bytes.begin(), factory.bytes.end()))
        << "made in the device's own folder";
    // The dialog has loaded the new record by itself; setDrive() is not called again.
    EXPECT_TRUE(dlg.hasRecord());
    EXPECT_TRUE(dlg.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_EQ(ctl<wxChoice>(dlg, Dlg7500RRConfig::IDC_TIME_ZONE)->GetCount(), 27u) << "one entry per zone";

    // The drive cannot be written any more: reported with the system's cause, and the record on
    // the drive is not lost.
    std::filesystem::remove_all(m_strDrive + "config");
    // A plain file in place of the folder makes each path below it fail with ENOTDIR. Unlike
    // withdrawn permissions, this also stops a test run as root.
    std::ofstream(m_strDrive + "config") << "a file where the folder was";
    testenv::ModalScript script;
    script.answer(wxString(deviceNotWritten(ENOTDIR).str()), wxID_OK);
    EXPECT_FALSE(dlg.saveSettings());
}

// A factory reset the drive does not take whole (a copy cut short by a file-size limit, as a full
// drive cuts it) keeps the logger's settings as they were and says why.
TEST_F(LoggerSettingsTest, AFactoryResetCutShortKeepsTheSettingsAndSaysWhy)
{
    loggerRecord().writeTo(cfgPath());
    const std::string record = fileBytes();
    // Makes sure the record is longer than the limit of 16 set below; otherwise the copy would not
    // be cut short.
    ASSERT_EQ(record.size(), 96u);
    Dlg7500RRConfig dlg(nullptr);
    dlg.setDrive(root());
    ASSERT_TRUE(dlg.hasRecord());
    {
        testenv::ModalScript script;
        script.answer("Are you sure to reset the device setting?", wxID_YES);
        script.answer(wxString(deviceNotWritten(EFBIG).str()), wxID_OK);
        // Declared after the script, so it is lifted first at the end of the block, and it is in
        // force only while the reset runs.
        testenv::FileSizeLimit limit(16);
        EXPECT_TRUE(testenv::pressButton(dlg, Dlg7500RRConfig::IDC_FACTORY_RESET));
        EXPECT_EQ(script.pending(), 0u);
    }
    EXPECT_EQ(fileBytes(), record);
    // The old record must be the only file left, with no half-written copy beside it.
    EXPECT_EQ(testenv::namesIn(m_strDrive + "config"), std::vector<std::string>{"system.cfg"});
}
