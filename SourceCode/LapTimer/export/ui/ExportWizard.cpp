#include "ExportWizard.h"

#include "DesktopOpen.h"
#include "ExportWizardFinishDlg.h"
#include "ExportWizardWelcomeDlg.h"
#include "LangString.h"
#include "SelectIgnoreDlg.h"
#include "SessionExport.h"
#include "WizardSelTrack.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <exception>

namespace
{
wxString text(int id)
{
    CString s;
    loadLangString(id, s);
    return wxString(s.GetString());
}
} // namespace

CExportWizard::CExportWizard(wxWindow* parent, const wxString& caption)
    : wxWizard(parent, wxID_ANY, caption, wxNullBitmap, wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    build();
}

CExportWizard::CExportWizard(wxWindow* parent, int captionId) : CExportWizard(parent, text(captionId)) {}

void CExportWizard::build()
{
    m_pWelcome = new CExportWizardWelcomeDlg(this);
    m_pSession = new CWizardSelTrack(this, 384);
    m_pFinish = new CExportWizardFinishDlg(this);
    // Forward only: the export runs once, on the way to the last page.
    m_pWelcome->SetNext(m_pSession);
    m_pSession->SetNext(m_pFinish);
    GetPageAreaSizer()->Add(m_pSession);
    SetPageSize(wxSize(760, 420));

    m_fnChooseSavePath = [](wxWindow* parent, const wxString& filter, const wxString&) {
        wxFileDialog dlg(parent, wxString(), wxString(), wxString(), filter,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        return dlg.ShowModal() == wxID_OK ? dlg.GetPath() : wxString();
    };
    m_fnShowMessage = [](wxWindow* parent, const wxString& message) {
        wxMessageBox(message, L"Lapmira", wxOK | wxICON_INFORMATION, parent);
    };
    m_fnChooseLaps = [](wxWindow*, const std::vector<wxString>& lines, std::vector<bool>& states) {
        std::vector<CString> items;
        for (const wxString& l : lines)
            items.push_back(CString(l.ToStdWstring()));
        // The lap selection dialog in its export mode, without a session or a parent.
        CSelectIgnoreDlg dlg(items, states, nullptr, nullptr);
        dlg.m_bSelectTwoLaps = true;
        dlg.m_bSelectKmlLaps = true;
        if (dlg.ShowModal() != wxID_OK)
            return false;
        dlg.grid()->getCheckedList(states);
        return true;
    };

    Bind(wxEVT_WIZARD_PAGE_CHANGING, &CExportWizard::onPageChanging, this);
    Bind(wxEVT_WIZARD_PAGE_CHANGED, &CExportWizard::onPageChanged, this);
    Bind(wxEVT_WIZARD_FINISHED, &CExportWizard::onFinished, this);
}

void CExportWizard::setExportData(const std::vector<CString>* ids)
{
    if (ids)
        m_pSession->m_grid->m_pPreselectedIds = ids;
    m_pSession->m_bShowClearLog = false;
}

bool CExportWizard::run()
{
    return RunWizard(m_pWelcome);
}

void CExportWizard::onPageChanging(wxWizardEvent& event)
{
    if (event.GetPage() == m_pWelcome && event.GetDirection())
    {
        const int format = m_pWelcome->m_nFormat;
        m_pSession->m_bOfferRacerName = format == EXPORT_FMT_LQZX;
        m_pSession->m_bOfferNote = format == EXPORT_FMT_LQZX;
        m_pSession->m_bShowCreateWaypoints = format == EXPORT_FMT_KML;
        m_pSession->m_grid->m_bSingleSelect = format == EXPORT_FMT_VBO;
        m_pFinish->m_bHideViewOption = format != EXPORT_FMT_KMZ;
        m_pFinish->updateCheckBox();
    }
    event.Skip();
}

void CExportWizard::onPageChanged(wxWizardEvent& event)
{
    event.Skip();
    // The buttons in the display language: Next on the way, Finish on the last page.
    if (wxWindow* next = FindWindow(wxID_FORWARD))
        next->SetLabel(text(event.GetPage() == m_pFinish ? 865 : 866));
    if (wxWindow* back = FindWindow(wxID_BACKWARD))
        back->SetLabel(text(867));
    if (wxWindow* cancel = FindWindow(wxID_CANCEL))
        cancel->SetLabel(text(868));
    if (event.GetPage() == m_pSession)
    {
        m_pSession->activate();
        // No way back to the format once sessions are shown.
        if (wxWindow* back = FindWindow(wxID_BACKWARD))
            back->Disable();
    }
    else if (event.GetPage() == m_pFinish)
    {
        if (wxWindow* back = FindWindow(wxID_BACKWARD))
            back->Disable();
        if (wxWindow* cancel = FindWindow(wxID_CANCEL))
            cancel->Disable();
        if (!m_bExported)
        {
            m_bExported = true;
            runExport();
        }
    }
}

void CExportWizard::onFinished(wxWizardEvent& event)
{
    openExportedFile();
    event.Skip();
}

void CExportWizard::endWizard(int code)
{
    if (IsModal())
        EndModal(code);
}

bool CExportWizard::chooseKmlLapsInto(std::vector<CString>& ids, std::vector<CString>& laps)
{
    std::vector<KmlLapLine_S> all;
    std::vector<wxString> lines;
    std::vector<bool> states;
    int t = 0;
    for (const CString& id : ids)
    {
        const std::vector<KmlLapLine_S> more = kmlLapLinesOf(wxAtoi(wxString(id.GetString())), ++t);
        if (more.empty())
            continue;
        for (const KmlLapLine_S& l : more)
        {
            all.push_back(l);
            lines.push_back(wxString(l.line.GetString()));
            states.push_back(false);
        }
        // The choice so far, each ticked session adding its laps to it.
        if (!m_fnChooseLaps(this, lines, states))
            return false;
        states.resize(lines.size(), false);
    }
    if (all.empty())
        return true; // no session has laps: whole sessions are written
    std::vector<CString> chosenIds;
    std::vector<CString> chosenLaps;
    for (size_t i = 0; i < all.size(); ++i)
    {
        if (states[i])
        {
            chosenIds.push_back(all[i].sessionId);
            chosenLaps.push_back(all[i].lapId);
        }
    }
    if (chosenIds.empty())
        return false;
    ids = std::move(chosenIds);
    laps = std::move(chosenLaps);
    return true;
}

void CExportWizard::runExport()
{
    m_strExportPath.Empty();
    m_lastResult = ExportResult_S::nothing(L"cancelled");
    try
    {
        ExportRequest_S request;
        request.format = m_pWelcome->m_nFormat;
        CString filter, extension;
        if (!exportFileFilter(request.format, filter, extension) || request.format == EXPORT_FMT_LQZ)
        {
            // KMZ writes nothing; a sport-layer track file has no control that chooses it.
            m_lastResult = ExportResult_S::nothing(L"this format writes no file");
            return;
        }
        request.sessionIds = m_pSession->m_grid->checkedSessionIds();
        if (request.sessionIds.empty())
        {
            m_fnShowMessage(this, text(780));
            endWizard(wxID_CANCEL);
            return;
        }
        if (request.format == EXPORT_FMT_KML && !chooseKmlLapsInto(request.sessionIds, request.lapIds))
        {
            endWizard(wxID_CANCEL);
            return;
        }
        wxString path =
            m_fnChooseSavePath(this, wxString(filter.GetString()), wxString(extension.GetString()));
        if (path.empty())
        {
            endWizard(wxID_CANCEL);
            return;
        }
        if (wxFileName(path).GetExt().empty())
            path += L"." + wxString(extension.GetString());
        m_strExportPath = CString(path.ToStdWstring());
        request.path = m_strExportPath;
        request.racerName = m_pSession->racerNameBox()->IsShown() && m_pSession->racerNameBox()->GetValue();
        request.note = m_pSession->noteBox()->IsShown() && m_pSession->noteBox()->GetValue();
        request.wayPoints =
            m_pSession->createWaypointsBox()->IsShown() && m_pSession->createWaypointsBox()->GetValue();
        {
            wxBusyCursor wait;
            m_lastResult = runSessionExport(request);
        }
    }
    catch (const std::exception& e)
    {
        m_lastResult = ExportResult_S::failed(m_strExportPath + L": " + CString(e.what()));
    }
    if (m_lastResult.written())
    {
        m_pFinish->showOutcome(true, wxString());
        return;
    }
    const wxString failure = text(256) + L"\n" + wxString(m_lastResult.error.GetString());
    m_pFinish->showOutcome(false, failure);
    m_fnShowMessage(this, failure);
}

void CExportWizard::openExportedFile()
{
    if (!m_pFinish->m_bHideViewOption && m_pFinish->m_bViewFile && m_pWelcome->m_nFormat == EXPORT_FMT_KMZ &&
        !m_strExportPath.IsEmpty())
        openWithDesktop(m_strExportPath);
}

bool runExportWizard(wxWindow* parent, const std::vector<CString>& selectedSessionIds)
{
    const std::vector<CString> ids = selectedSessionIds;
    CExportWizard wizard(parent, 374);
    wizard.setExportData(&ids);
    return wizard.run();
}
