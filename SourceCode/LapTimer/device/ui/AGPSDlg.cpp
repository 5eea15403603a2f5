/*
 * Shows how long the assisted-GPS data last and renews or clears them, over a drive or over the
 * serial link as m_bDriveMode says. ShowModal reads the validity first and opens the window if
 * that succeeds, so the mode and the drive path must be set before it. Serial work goes through
 * runSerial, or through updateSerialAgps with a window of its own, each time with a fresh
 * CGpsDevice and 0 as the result for success. validityOf turns what the link read into the form
 * that showValidity displays.
 */
#include "AGPSDlg.h"

#include "AgpsWindow.h"
#include "DeviceErrorMessage.h"
#include "GPSCmdObj.h"
#include "GpsCmdUi.h"
#include "GpsDevice.h"
#include "GuiServices.h"
#include "LangString.h"
#include "PDlgThread.h"
#include "RegistrySetting.h"
#include "RemovableDrives.h"
#include "WxText.h"

#include "Platform/Utf.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <ctime>

namespace
{
// Runs one link operation behind the progress window with the shared status shown.
template <class Work> int runSerial(const GpsDeviceParts_S& parts, Work&& work)
{
    showSharedStatus(true);
    const bool autoScan = CRegistrySetting::g_GetGPSAutoScan();
    const int port = CRegistrySetting::g_GetGPSComPort();
    CPDlgThread progress(*parts.clock);
    // Cancel is hidden and the callback gets no user pointer; updateSerialAgps, in contrast,
    // offers Cancel and hands its window to the callback.
    progress.hideCancel();
    const int ret = progress.run([&] {
        // Made and destroyed inside the work, so the device object does not outlive the run.
        CGpsDevice gps(CGPSCmdObj::kVendorType, autoScan, port, agpsStatusCallback, nullptr, parts);
        return work(gps);
    });
    progress.close();
    showSharedStatus(false);
    return ret;
}

AgpsValidity_S validityOf(const AgpsWindow_S& window)
{
    AgpsValidity_S v;
    DevTime_S start;
    DevTime_S end;
    // When the start cannot be had, the end is not asked for and keeps its default. The seconds
    // are copied even then, so a reader must look at valid first.
    v.valid = window.startTime(start) && window.endTime(end);
    v.startUtc = start.seconds;
    v.endUtc = end.seconds;
    return v;
}
} // namespace

CAGPSDlg::CAGPSDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, langText(771), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_services(webAgpsServices()), m_deviceParts(CGPSCmdObj::getInstance()->deviceParts()),
      m_pGpsUi(&CGPSCmdObj::getInstance()->ui())
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pStart = new wxStaticText(this, IDC_START, _("Start Time:"));
    m_pEnd = new wxStaticText(this, IDC_END, _("End Time:"));
    m_pState = new wxStaticText(this, IDC_STATE, _("Expired in days:"));
    for (wxStaticText* label : {m_pStart, m_pEnd, m_pState})
        top->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // Download stands where OK stands in other dialogs: Return downloads, Escape closes.
    auto* download = new wxButton(this, wxID_OK, langText(774));
    download->SetDefault();
    buttons->Add(download, 0, wxALL, 4);
    buttons->Add(new wxButton(this, IDC_CLEAR, langText(778)), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, langText(601)), 0, wxALL, 4);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);
    SetMinSize(wxSize(320, -1));

    // Neither handler skips the event, so the dialog's built-in OK handling does not close it; a
    // serial download leaves the window open with the new times.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onDownload(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onClear(); }, IDC_CLEAR);
}

int CAGPSDlg::ShowModal()
{
    AgpsValidity_S window;
    const bool read = m_bDriveMode ? readAgpsFromDrive(window) : readAgpsFromDevice(window);
    if (!read)
        return wxID_CANCEL;
    showValidity(window);
    // Done here and not in the constructor, because the mode is set after construction. onClear
    // works over the serial link alone.
    FindWindow(IDC_CLEAR)->Show(!m_bDriveMode);
    Layout();
    return wxDialog::ShowModal();
}

void CAGPSDlg::showValidity(const AgpsValidity_S& window)
{
    // An empty clock function falls back to the system time.
    const int64_t now = m_services.now ? m_services.now() : int64_t(std::time(nullptr));
    const AgpsLabels_S labels = agpsLabels(window, now);
    m_pStart->SetLabel(labels.start.GetString());
    m_pEnd->SetLabel(labels.end.GetString());
    m_pState->SetLabel(labels.state.GetString());
    Layout();
}

bool CAGPSDlg::readAgpsFromDrive(AgpsValidity_S& window)
{
    // Reset first, because the early return below hands this default back as the result.
    window = AgpsValidity_S();
    std::vector<CString> lines;
    const CString sys = findDeviceFile(m_strDrivePath, L"CONFIG/Device.sys");
    // A missing or unreadable file still lets the dialog open; just a file that was read but lacks
    // the validity line stops it.
    if (sys.IsEmpty() || !readDeviceTextLines(sys, lines))
        return true;
    if (!readAgpsLine(lines, window))
    {
        guiServices().messageBox(langString(777), kGuiMessageInformation);
        return false;
    }
    return true;
}

bool CAGPSDlg::readAgpsFromDevice(AgpsValidity_S& window)
{
    AgpsWindow_S link;
    const int ret = runSerial(m_deviceParts, [&link](CGpsDevice& gps) { return gps.readAgpsValidity(link); });
    // Result 18 gets the same message as a drive file without a validity line, instead of the
    // general device error.
    if (ret == 18)
    {
        guiServices().messageBox(langString(777), kGuiMessageInformation);
        return false;
    }
    if (ret != 0)
    {
        showDeviceErrorMessage(*m_pGpsUi, ret);
        return false;
    }
    // Reached on success alone, so after a failure the caller's window is untouched.
    window = validityOf(link);
    return true;
}

void CAGPSDlg::onDownload()
{
    if (m_bDriveMode)
    {
        wxBusyCursor wait;
        // The name is added directly, so the path needs its final slash: "/media/x/" gives
        // "/media/x/MTK7d.EPO".
        const std::string target = plat::wideToUtf8(m_strDrivePath.str()) + "MTK7d.EPO";
        if (!fetchAgpsInto(m_services, "public/AGPS/EPO/MTK7d.EPO", target, false))
        {
            guiServices().messageBox(langString(136), kGuiMessageError);
            return;
        }
        // On a drive a successful download ends the dialog before the message, while the serial
        // branch below stays open and shows the new validity.
        EndModal(wxID_OK);
        guiServices().messageBox(langString(869), kGuiMessageInformation);
        return;
    }
    AgpsWindow_S link;
    const int ret = runSerial(m_deviceParts, [&link](CGpsDevice& gps) { return gps.updateAgps(link); });
    if (ret != 0)
    {
        showDeviceErrorMessage(*m_pGpsUi, ret);
        return;
    }
    guiServices().messageBox(langString(773), kGuiMessageInformation);
    // updateAgps filled link during the same run, so the device is not read a second time.
    showValidity(validityOf(link));
}

void CAGPSDlg::onClear()
{
    const int ret = runSerial(m_deviceParts, [](CGpsDevice& gps) { return gps.clearAgps(); });
    if (ret != 0)
    {
        showDeviceErrorMessage(*m_pGpsUi, ret);
        return;
    }
    guiServices().messageBox(langString(770), kGuiMessageInformation);
    // A default validity stands for the cleared state; the device is not asked again.
    showValidity(AgpsValidity_S());
}

int CAGPSDlg::updateSerialAgps()
{
    // Its own window with a working Cancel: the update stops at its next packet.
    CGPSCmdObj& commands = *CGPSCmdObj::getInstance();
    std::unique_ptr<gpsProgressWindow_V> window = openGpsProgress(commands.ui(), 119, 91, true);
    const bool autoScan = CRegistrySetting::g_GetGPSAutoScan();
    const int port = CRegistrySetting::g_GetGPSComPort();
    // The work keeps this raw pointer and a reference to parts; both must live until run has
    // returned its result.
    gpsProgressWindow_V* user = window.get();
    const GpsDeviceParts_S parts = commands.deviceParts();
    const int ret = window->run([autoScan, port, user, &parts] {
        CGpsDevice gps(CGPSCmdObj::kVendorType, autoScan, port, agpsProgressCallback, user, parts);
        AgpsWindow_S link;
        return gps.updateAgps(link);
    });
    window->close();
    return ret;
}
