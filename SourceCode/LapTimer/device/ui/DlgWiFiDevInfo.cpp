/*
 * Shows a logger's identity and storage use and lets the user rename it. The window fills the page
 * through setDeviceInfo and setDeviceName; a rename goes from the button to the worker and returns
 * to renameDone on the GUI thread. The current-name label doubles as the stored name: renaming
 * compares with it and the refusal message quotes it.
 */
#include "DlgWiFiDevInfo.h"

#include "GuiServices.h"
#include "TcpSocketConnect.h"
#include "WifiPageRules.h"
#include "WifiPageWork.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// The full-width colon the labels end with.
const wchar_t kColon[] = L"\uFF1A";
// "The logger did not take the name "%s" ... It is still called "%s"."
constexpr int kStrRenameRefused = 2524;
} // namespace

CDlgWiFiDevInfo::CDlgWiFiDevInfo(wxWindow* parent, CTcpSocketConnect& client)
    : wxPanel(parent, wxID_ANY), m_client(client)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pModel = new wxStaticText(this, IDC_MODEL, "VX-5200RR");
    m_pSsid = new wxStaticText(this, IDC_SSID, "KELVRA8XXXXXXX");
    top->Add(m_pModel, 0, wxALL, 4);
    top->Add(m_pSsid, 0, wxALL, 4);
    top->Add(new wxStaticLine(this, IDC_LINE), 0, wxEXPAND | wxALL, 4);

    auto* nameBox = new wxStaticBoxSizer(new wxStaticBox(this, IDC_NAME_GROUP, langText(675)), wxVERTICAL);
    auto* names = new wxFlexGridSizer(2, 4, 8);
    names->AddGrowableCol(1);
    m_pCurrentName = new wxStaticText(this, IDC_CURRENT_NAME, wxEmptyString);
    m_pNewName = new wxTextCtrl(this, IDC_NEW_NAME, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxHSCROLL);
    names->Add(new wxStaticText(this, IDC_CURRENT_LABEL, langText(1065) + kColon));
    names->Add(m_pCurrentName, 1, wxEXPAND);
    names->Add(new wxStaticText(this, IDC_NEW_LABEL, langText(1066) + kColon));
    names->Add(m_pNewName, 1, wxEXPAND);
    nameBox->Add(names, 0, wxEXPAND | wxALL, 4);
    m_pRename = new wxButton(this, IDC_RENAME, langText(677));
    nameBox->Add(m_pRename, 0, wxALIGN_RIGHT | wxALL, 4);
    top->Add(nameBox, 0, wxEXPAND | wxALL, 6);

    auto* memoryBox = new wxStaticBoxSizer(new wxStaticBox(this, IDC_MEMORY_GROUP, langText(682)), wxVERTICAL);
    m_pMemoryLabel = new wxStaticText(this, IDC_MEMORY_LABEL, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_pMemoryBar = new wxGauge(this, IDC_MEMORY_BAR, 100);
    memoryBox->Add(m_pMemoryLabel, 0, wxEXPAND | wxALL, 4);
    memoryBox->Add(m_pMemoryBar, 0, wxEXPAND | wxALL, 4);
    top->Add(memoryBox, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    // Gives the label its first text and sets the gauge to match, until a device reports its own
    // figure.
    showMemory(0);

    m_pRename->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedRename(); });
}

CDlgWiFiDevInfo::~CDlgWiFiDevInfo()
{
    // The rename job uses this page's m_client, so it has to end before the members go.
    m_worker.join();
}

// Keeps label and gauge in step. The gauge runs from 0 to 100, so 42 gives a text ending in "42%"
// and a bar at 42.
void CDlgWiFiDevInfo::showMemory(int percent)
{
    m_pMemoryLabel->SetLabel(wxString::Format("%s %d%%", langText(680), percent));
    m_pMemoryBar->SetValue(percent);
}

void CDlgWiFiDevInfo::setDeviceInfo(const std::vector<CString>& info)
{
    if (info.empty())
        return;
    m_pModel->SetLabel(wxText(CWifiPageRules::infoString(info, kWifiInfoModel)));
    m_pSsid->SetLabel(wxText(CWifiPageRules::infoString(info, kWifiInfoSsid)));
    // Model and SSID are already updated by now; the gate decides only about renaming and the
    // storage figure.
    const bool canRename = CWifiPageRules::passesNameGate(info);
    m_pNewName->Enable(canRename);
    m_pRename->Enable(canRename);
    if (canRename)
        showMemory(CWifiPageRules::usedPercent(CWifiPageRules::infoString(info, kWifiInfoUsedMemory)));
}

void CDlgWiFiDevInfo::setDeviceName(const CString& name)
{
    m_pCurrentName->SetLabel(wxText(name));
}

void CDlgWiFiDevInfo::OnBnClickedRename()
{
    const CString current(m_pCurrentName->GetLabel().ToStdWstring());
    const CString name(m_pNewName->GetValue().ToStdWstring());
    // An unchanged name needs no command to the logger.
    if (current == name)
        return;
    // The name travels by value through the worker to renameDone, so the name shown afterwards is
    // the one that was sent, whatever the field holds by then.
    if (m_worker.start(
            "CDlgWiFiDevInfo::OnBnClickedRename", [this, name] { return m_client.modifyDevName(name); },
            m_alive.post().deliver<int>([this, name](int result) { renameDone(result, name); })))
        tellWifiPageWork(*this);
}

void CDlgWiFiDevInfo::renameDone(int result, const CString& name)
{
    // finish() must come before the notice: the window answers it by asking busy(), and a page
    // still counted as busy would keep the window disabled.
    m_worker.finish();
    tellWifiPageWork(*this);
    if (result != 1)
    {
        // The logger keeps its old name; the typed one stays in the field to try again.
        CString format;
        CString text;
        loadLangString(kStrRenameRefused, format);
        // The format is a language string known only at run time; its arguments are the refused
        // name first, then the kept one.
        text.Format(plat::runtimeFormat(format.GetString()), name,
                    CString(m_pCurrentName->GetLabel().ToStdWstring()).GetString());
        guiServices().messageBox(wifiFailureText(text, m_client), kGuiMessageError);
        return;
    }
    // The label takes the accepted name directly, without asking the logger again, and the next
    // rename is compared with it.
    m_pCurrentName->SetLabel(wxText(name));
    m_pNewName->Clear();
    CString text;
    loadLangString(959, text);
    guiServices().messageBox(text, kGuiMessageInformation);
}
