/*
 * Compares a logger's firmware parts with the newest known versions and sends it firmware or
 * assisted-GPS data. setDeviceInfo fills the labels and decides whether Update is offered, leaving
 * its choice in m_flags for the click. Each upload runs on the one m_worker and comes back to
 * uploadDone or agpsDone, which release the worker, tell the window and show the outcome. A
 * successful assisted-GPS upload also feeds a fresh device reply back into setDeviceInfo.
 */
#include "DlgWiFiFirmware.h"

#include "DevClock.h"
#include "GuiServices.h"
#include "HttpMethod.h"
#include "RegistrySetting.h"
#include "TcpSocketConnect.h"
#include "WifiPageHeading.h"
#include "WifiPageWork.h"
#include "WxText.h"

#include "Platform/Utf.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <filesystem>

namespace
{
// No AGPS file, and no https storage address to bring one from.
constexpr int kStrAgpsNoStorage = 2520;
// No AGPS file yet, though the storage is set.
constexpr int kStrAgpsNotDownloaded = 2521;
// The logger did not take the file, or the link to it broke.
constexpr int kStrAgpsNotTaken = 2522;
} // namespace

CDlgWiFiFirmware::CDlgWiFiFirmware(wxWindow* parent, CTcpSocketConnect& client)
    : wxPanel(parent, wxID_ANY), m_client(client)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    addWifiPageHeading(this, top, IDC_MODEL, IDC_SSID, 1737);

    // One row per part: its name, the device's version, an arrow and the newest version.
    auto* rows = new wxFlexGridSizer(4, 6, 12);
    // Each entry gives the four control ids of a row, its label's string id and the text shown
    // until real versions arrive. setLabel later finds the controls by these ids.
    const struct
    {
        int label, device, arrow, newest, text;
        const char* placeholder;
    } parts[] = {
        {IDC_AP_LABEL, IDC_AP_DEVICE, IDC_AP_ARROW, IDC_AP_NEWEST, 1067, "x.xx.xx"},
        {IDC_BL_LABEL, IDC_BL_DEVICE, IDC_BL_ARROW, IDC_BL_NEWEST, 1068, "x.xx.xx"},
        {IDC_FONT_LABEL, IDC_FONT_DEVICE, IDC_FONT_ARROW, IDC_FONT_NEWEST, 1069, "xx"},
    };
    for (const auto& part : parts)
    {
        rows->Add(new wxStaticText(this, part.label, langText(part.text)));
        rows->Add(new wxStaticText(this, part.device, part.placeholder));
        rows->Add(new wxStaticText(this, part.arrow, wxString::FromUTF8("\xE2\x86\x92")));
        rows->Add(new wxStaticText(this, part.newest, part.placeholder));
    }
    top->Add(rows, 0, wxALL, 8);
    m_pUpdate = new wxButton(this, IDC_UPDATE, langText(762));
    // Stays off until setDeviceInfo finds a part with a newer version.
    m_pUpdate->Disable();
    top->Add(m_pUpdate, 0, wxALIGN_RIGHT | wxALL, 4);
    top->Add(new wxStaticLine(this, 1741), 0, wxEXPAND | wxALL, 4);

    auto* agps = new wxBoxSizer(wxHORIZONTAL);
    agps->Add(new wxStaticText(this, IDC_AGPS_LABEL, "AGPS"), 0, wxALL, 4);
    agps->Add(new wxStaticText(this, IDC_AGPS_VALID, "20xx/xx/xx ~ 20xx/xx/xx"), 1, wxALL, 4);
    m_pAgpsUpdate = new wxButton(this, IDC_AGPS_UPDATE, "AGPS " + langText(762));
    agps->Add(m_pAgpsUpdate, 0, wxALL, 4);
    top->Add(agps, 0, wxEXPAND);
    SetSizer(top);

    m_pUpdate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedUpdate(); });
    m_pAgpsUpdate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedAgpsUpdate(); });
}

CDlgWiFiFirmware::~CDlgWiFiFirmware()
{
    // A running upload ends before the page it reports to.
    m_worker.join();
}

// Looks the control up by id among the page's children; an id without a control is passed over.
void CDlgWiFiFirmware::setLabel(int id, const CString& text)
{
    if (wxWindow* label = FindWindow(id))
        label->SetLabel(wxText(text));
}

void CDlgWiFiFirmware::setDeviceInfo(const std::vector<CString>& info)
{
    if (info.empty())
        return;
    m_strModel = CWifiPageRules::infoString(info, kWifiInfoModel);
    WiFiModelVer_S row;
    // Has to run before newerFirmware, which compares the device with the m_newest that
    // setServerVersions stores. A model the table does not know leaves m_newest as it was.
    if (!m_strModel.IsEmpty() && CWiFiModelVerDb::getInstance()->queryModelVersion(m_strModel, &row))
        setServerVersions(&row);

    const WifiFirmwareFlags_S newer = CWifiPageRules::newerFirmware(info, m_newest);
    if (newer.any())
    {
        // Kept for the click: OnBnClickedUpdate sends just the parts flagged here.
        m_flags = newer;
        m_pUpdate->Enable();
    }
    else
    {
        m_pUpdate->Disable();
    }
    setLabel(IDC_SSID, CWifiPageRules::infoString(info, kWifiInfoSsid));
    setLabel(IDC_AGPS_VALID, CWifiPageRules::infoString(info, kWifiInfoAgps));
    setLabel(IDC_MODEL, m_strModel);
    setLabel(IDC_AP_DEVICE, CWifiPageRules::infoString(info, kWifiInfoFirmware));
    setLabel(IDC_BL_DEVICE, CWifiPageRules::infoString(info, kWifiInfoBootLoader));
    setLabel(IDC_FONT_DEVICE, CWifiPageRules::infoString(info, kWifiInfoFont));
    // The new texts differ in width from the old ones, so the sizers must place the controls
    // again.
    Layout();
}

void CDlgWiFiFirmware::setServerVersions(const WiFiModelVer_S* newest)
{
    if (!newest)
        return;
    // Stored as a copy, so the caller's row may be a local one, as it is in setDeviceInfo.
    m_newest = *newest;
    setLabel(IDC_AP_NEWEST, m_newest.ap);
    setLabel(IDC_BL_NEWEST, m_newest.bl);
    CString font;
    font.Format(L"%d", m_newest.font);
    setLabel(IDC_FONT_NEWEST, font);
}

void CDlgWiFiFirmware::OnBnClickedUpdate()
{
    // Copies for the worker, which then does not read members that the GUI thread may change.
    const CString model = m_strModel;
    const WifiFirmwareFlags_S flags = m_flags;
    const bool started = m_worker.start(
        "CDlgWiFiFirmware::OnBnClickedUpdate",
        [this, model, flags] {
            int application = flags.application ? 1 : 0;
            int bootLoader = flags.bootLoader ? 1 : 0;
            int font = flags.font ? 1 : 0;
            // The worker's result is a string id: 1070 for a failed upload, otherwise the message
            // that suits the flagged parts.
            if (m_client.uploadFirmwareFile(model, application, bootLoader, font) != 1)
                return 1070;
            return CWifiPageRules::firmwareDoneMessage(flags);
        },
        m_alive.post().deliver<int>([this](int messageId) { uploadDone(messageId); }));
    if (started)
        tellWifiPageWork(*this);
}

void CDlgWiFiFirmware::uploadDone(int messageId)
{
    m_worker.finish();
    tellWifiPageWork(*this);
    // An id of 0 counts as failure too and is replaced by 1070, so there is a text to load in
    // either case.
    const bool failed = messageId == 0 || messageId == 1070;
    CString text;
    loadLangString(failed ? 1070 : messageId, text);
    if (failed)
        text = wifiFailureText(text, m_client);
    guiServices().messageBox(text, kGuiMessageInformation);
}

void CDlgWiFiFirmware::OnBnClickedAgpsUpdate()
{
    // The file comes from the web service's storage in the background: without it there is
    // nothing to send, and the user learns why instead of a failed upload.
    std::error_code ec;
    const CString file = m_client.workFolder() + L"/mgaoffline.ubx";
    // With an error code the check does not throw; a path that cannot be examined counts as a
    // missing file.
    if (!std::filesystem::is_regular_file(plat::wideToUtf8(file.str()), ec))
    {
        // Picks the explanation: with an https storage address the file has just not arrived yet,
        // without one there is nowhere to fetch it from.
        const bool storageSet = isHttpsAddress(CRegistrySetting::g_GetWebStorageUrl().str());
        CString text;
        loadLangString(storageSet ? kStrAgpsNotDownloaded : kStrAgpsNoStorage, text);
        guiServices().messageBox(text, kGuiMessageInformation);
        return;
    }
    const bool started = m_worker.start(
        "CDlgWiFiFirmware::OnBnClickedAgpsUpdate",
        [this] {
            // Emptied so that no reply from an earlier upload can be shown as the new one.
            m_agpsInfo.clear();
            if (m_client.uploadAgpsFile() != 1)
                return 0;
            m_client.clock().sleepMs(kAgpsSettleMs);
            // The result of this query is not checked: the file has been taken by then, and an
            // empty reply makes setDeviceInfo keep the labels as they are.
            m_client.queryDevInfo(m_agpsInfo);
            return 1;
        },
        m_alive.post().deliver<int>([this](int uploaded) { agpsDone(uploaded); }));
    if (started)
        tellWifiPageWork(*this);
}

void CDlgWiFiFirmware::agpsDone(int uploaded)
{
    // Released before the notice, since the window asks busy() to decide whether it may be enabled
    // again.
    m_worker.finish();
    tellWifiPageWork(*this);
    // Only a successful upload has a new reply to show; it refreshes the validity dates and works
    // out the Update button again.
    if (uploaded)
        setDeviceInfo(m_agpsInfo);
    CString text;
    loadLangString(uploaded ? 959 : kStrAgpsNotTaken, text);
    if (!uploaded)
        text = wifiFailureText(text, m_client);
    guiServices().messageBox(text, kGuiMessageInformation);
}
