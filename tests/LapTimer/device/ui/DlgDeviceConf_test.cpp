// The device options dialog against a simulated logger on a real pty.
#include "DlgDeviceConf.h"

#include "DevClock.h"
#include "GpsDevice.h"
#include "RegistrySetting.h"
#include "hxlNotifyRegistry.h"
#include "support/SimLoggerOnPort.h"
#include "support/ui/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

namespace
{
// Counts the device data notifications that carry data and ignores the rest. The counter is the
// int whose address was given to subscribe(), so it must live until unsubscribe().
int countDeviceData(int, unsigned code, void* data, void* user)
{
    if (code == NOTIFY_DEVICE_DATA_CHANGED && data)
        ++*static_cast<int*>(user);
    return 0;
}

// Reads a check box or a radio button by id. An id that fits neither gives false, the same as an
// unticked control.
bool checked(wxDialog& dlg, int id)
{
    auto* box = dynamic_cast<wxCheckBox*>(dlg.FindWindow(id));
    if (box)
        return box->GetValue();
    auto* radio = dynamic_cast<wxRadioButton*>(dlg.FindWindow(id));
    return radio && radio->GetValue();
}
} // namespace

TEST(DlgDeviceConf, WritesTheRecordOnceTheWriteSucceedsAndRetriesAfterAFailure)
{
    CScaledDevClock clock(20);
    testenv::CSerialClockScope clockScope(clock);
    CSimLogger sim;
    testenv::plugSimLogger(sim);
    // Starts at 1 so that the 0 expected at the end can only come from the dialog's write.
    sim.setSetting("vib", "1");
    CDeviceInfo read;
    ASSERT_EQ(testenv::readSimLoggerConfig(sim, read, clock), 0);
    ASSERT_EQ(read.overwriteWhenFull, 1);

    int broadcasts = 0;
    const int subscription = getAppNotifyRegistry().subscribe(countDeviceData, &broadcasts);
    CRegistrySetting::g_SetGPSComPort(250); // nothing there: the first write fails

    DlgDeviceConf dlg(nullptr);
    dlg.m_device = read;
    // Not read: the box opens cleared, the memory choice on "Stop Log".
    dlg.m_device.vibrationDetector = CDeviceInfo::kOptionNotSet;
    dlg.m_device.overwriteWhenFull = CDeviceInfo::kOptionNotSet;
    // Compared with 1 rather than tested for non-zero, since kOptionNotSet would otherwise tick
    // the box.
    dlg.m_bVibration = dlg.m_device.vibrationDetector == 1;
    dlg.m_bBuzzer = dlg.m_device.buzzer == 1;
    dlg.m_bOverwrite = dlg.m_device.overwriteWhenFull == 1;

    testenv::ModalScript script;
    // The first OK goes to the empty port: the dialog stays open and nothing is broadcast. The
    // port is then changed to the simulator's, and the second OK writes and closes.
    script.interact("Device Configure", [&](wxDialog& d) {
        EXPECT_FALSE(checked(d, DlgDeviceConf::IDC_VIBRATION));
        EXPECT_TRUE(checked(d, DlgDeviceConf::IDC_STOP_LOG));
        EXPECT_FALSE(checked(d, DlgDeviceConf::IDC_OVERWRITE));
        // Unchanged, OK still writes.
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
        EXPECT_TRUE(d.IsModal());
        EXPECT_EQ(broadcasts, 0);
        CRegistrySetting::g_SetGPSComPort(sim.portNumber());
        EXPECT_TRUE(testenv::pressButton(d, wxID_OK));
    });
    // Queued after the dialog but before ShowModal(); the message appears inside the first press
    // of OK.
    script.answer("Fail to write into GPS device!!", wxID_OK);
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    getAppNotifyRegistry().unsubscribe(subscription);

    EXPECT_EQ(broadcasts, 1);
    // The device copy in the dialog holds what was written, no longer the "not set" mark.
    EXPECT_EQ(dlg.m_device.vibrationDetector, 0); // written 0, never 0xFF
    EXPECT_EQ(sim.setting("vib"), "0");
    EXPECT_EQ(sim.setting("method"), "2"); // stop logging when full
}
