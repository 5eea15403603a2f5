/*
 * Puts two pages into a notebook and runs them as one dialog. The constructor makes the tabs and
 * buttons; the pages follow at the init-dialog event, so the opener has to set m_bDeviceRead and
 * m_pDeviceInfo before showing it. OK collects the schedule page's rows into a list and hands that
 * to the general page, which applies it to the device, and either page can refuse and keep the
 * window open.
 */
#include "ConfigDeviceTXDlg.h"

#include "ConfigDeviceScheduleDlg.h"
#include "DevScheduleList.h"
#include "DeviceInfo.h"
#include "DialogReturn.h"
#include "GPSConfigTXDlg.h"
#include "ThinFrame.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace
{
constexpr int kMemoryFull = 100;
} // namespace

CConfigDeviceTXDlg::CConfigDeviceTXDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Config Device", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pTabs = new wxNotebook(this, IDC_TABS);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 6);
    buttons->Add(cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pTabs, 1, wxEXPAND | wxALL, 6);
    top->Add(new wxStaticLine(this, IDC_SEPARATOR), 0, wxEXPAND | wxLEFT | wxRIGHT, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 6);
    SetSizer(top);
    Bind(wxEVT_INIT_DIALOG, &CConfigDeviceTXDlg::onInitDialog, this);
    // Bound on the button and not skipped, so the dialog's built-in OK handling cannot close the
    // window before onOk decides.
    ok->Bind(wxEVT_BUTTON, &CConfigDeviceTXDlg::onOk, this);
    ok->SetDefault();
    returnPressesDefault(*this);
}

void CConfigDeviceTXDlg::onInitDialog(wxInitDialogEvent&)
{
    m_pTabs->SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    CThinFrame* generalFrame = CThinFrame::make(m_pTabs);
    m_pGeneral = new CGPSConfigTXDlg(generalFrame);
    m_pGeneral->setOwner(this);
    m_pTabs->AddPage(generalFrame, langText(357), false);
    CThinFrame* scheduleFrame = CThinFrame::make(m_pTabs);
    m_pSchedule = new CConfigDeviceScheduleDlg(scheduleFrame);
    m_pTabs->AddPage(scheduleFrame, "Schedule", false);
    SetTitle(langText(174));
    FindWindow(wxID_OK)->SetLabel(langText(90));
    FindWindow(wxID_CANCEL)->SetLabel(langText(91));

    m_pGeneral->initPage(m_bDeviceRead, m_pDeviceInfo);
    // Follows the making and filling of the pages, so that the smallest size takes in their
    // contents.
    GetSizer()->SetSizeHints(this);
    if (m_pDeviceInfo && m_pDeviceInfo->memoryUsedPercent >= kMemoryFull)
    {
        wxMessageBox(langText(624), "Lapmira", wxOK, this);
        FindWindow(wxID_OK)->Disable();
    }
    // Without a read device the rows keep the 00:00 times set when the page was built.
    if (m_bDeviceRead && m_pDeviceInfo)
        m_pSchedule->showSchedules(&m_pDeviceInfo->schedules);
    // No skip: the focus is not moved to the first control.
}

void CConfigDeviceTXDlg::onOk(wxCommandEvent&)
{
    // Lives for this call alone; the general page gets a pointer to it and must not keep that.
    CDevScheduleList schedules;
    // Both page pointers are null until the init event has run; without a schedule page OK does
    // nothing.
    if (!m_pSchedule || !m_pSchedule->collectSchedules(schedules))
        return;
    // A refused device name keeps the window open with the name selected, as the dialog does.
    if (m_pGeneral && !m_pGeneral->applyToDevice(&schedules))
        return;
    EndModal(wxID_OK);
}
