/*
 * Lists tracks from the web service with a check box each and hands the ticked ones to
 * CWebUserTracks, for download or for the device. List item i, track i and tick i belong together;
 * that shared index is the only link between the window and the worker, so sorting or filtering
 * the list alone would act on the wrong tracks. runPmjUserTracks fetches the tracks first and then
 * opens the window on them.
 */
#include "DlgPmjUserTrack.h"

#include "TrackDialogText.h"
#include "WebApiClient.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/utils.h>

CDlgPmjUserTrack::CDlgPmjUserTrack(wxWindow* parent, std::vector<TrackMap_S> tracks,
                                   const CString& dataFolder, TrackDeviceExport_F exportGates,
                                   TrackFileDownload_F download)
    : wxDialog(parent, wxID_ANY, "PMJ " + trackDialogText(987), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pWork(std::make_unique<CWebUserTracks>(std::move(tracks), dataFolder, std::move(download))),
      m_exportGates(std::move(exportGates))
{
    m_pList =
        new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(520, 300), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->EnableCheckBoxes(true);
    m_pList->InsertColumn(0, wxString(), wxLIST_FORMAT_CENTRE);
    m_pList->InsertColumn(1, _("TRACK ID"), wxLIST_FORMAT_CENTRE);
    m_pList->InsertColumn(2, trackDialogText(955), wxLIST_FORMAT_LEFT);
    m_pList->Freeze();
    // The rows are read back from the worker because the tracks parameter was moved into it above.
    const std::vector<TrackMap_S>& rows = m_pWork->tracks();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const long item = m_pList->InsertItem(static_cast<long>(i), wxString());
        m_pList->SetItem(item, 1, wxString::Format("%d", rows[i].mapId));
        m_pList->SetItem(item, 2, wxString(rows[i].fName.GetString()));
    }
    // Each column as wide as the wider of its content and its header.
    for (int col = 0; col < 3; ++col)
    {
        // The content width is measured first and restored if the header pass came out narrower:
        // content 200 against header 70 ends at 200, content 40 against 70 stays at 70.
        m_pList->SetColumnWidth(col, wxLIST_AUTOSIZE);
        const int content = m_pList->GetColumnWidth(col);
        m_pList->SetColumnWidth(col, wxLIST_AUTOSIZE_USEHEADER);
        if (m_pList->GetColumnWidth(col) < content)
            m_pList->SetColumnWidth(col, content);
    }
    m_pList->Thaw();

    auto* downloadButton = new wxButton(this, IDC_DOWNLOAD, trackDialogText(774));
    auto* toDevice = new wxButton(this, IDC_TO_DEVICE, trackDialogText(1053));
    auto* close = new wxButton(this, wxID_CANCEL, trackDialogText(601));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(downloadButton, 0, wxRIGHT, 8);
    buttons->Add(toDevice, 0, wxRIGHT, 8);
    buttons->Add(close);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pList, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // No default button: Enter does nothing.
    SetAffirmativeId(wxID_NONE);

    // The ticks are read at each click and the window stays open, so the user can change them and
    // run either action again.
    downloadButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxBusyCursor wait;
        m_pWork->runDownload(ticks());
    });
    toDevice->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxBusyCursor wait;
        m_pWork->runToDevice(ticks(), m_exportGates);
    });
}

CDlgPmjUserTrack::~CDlgPmjUserTrack() = default;

// The result has one entry per list row, in row order. With nothing ticked it is all false rather
// than empty.
std::vector<bool> CDlgPmjUserTrack::ticks() const
{
    std::vector<bool> ticked(static_cast<size_t>(m_pList->GetItemCount()), false);
    for (size_t i = 0; i < ticked.size(); ++i)
        ticked[i] = m_pList->IsItemChecked(static_cast<long>(i));
    return ticked;
}

void runPmjUserTracks(wxWindow* parent, const CString& dataFolder, TrackDeviceExport_F exportGates)
{
    std::vector<TrackMap_S> tracks;
    {
        // The block ends the busy cursor before the dialog opens. An empty track list is not
        // treated specially: the window then opens without rows.
        wxBusyCursor wait;
        tracks = CWebApiClient::getInstance().getPersonalTrackList();
    }
    CDlgPmjUserTrack dlg(parent, std::move(tracks), dataFolder, std::move(exportGates));
    dlg.ShowModal();
}
