#pragma once
// The logged-in user's tracks on the web service, with a tick per row: Download adds the ticked
// ones to the local user tracks, To device also writes each to the attached lap timer. Enter does
// nothing; Close ends the dialog.

#include "WebUserTracks.h"

#include <wx/dialog.h>

#include <memory>

class wxListCtrl;

class CDlgPmjUserTrack : public wxDialog
{
public:
    enum
    {
        IDC_LIST = 1725,
        IDC_DOWNLOAD = 1265,
        IDC_TO_DEVICE = 1390,
    };

    CDlgPmjUserTrack(wxWindow* parent, std::vector<TrackMap_S> tracks, const CString& dataFolder,
                     TrackDeviceExport_F exportGates, TrackFileDownload_F download = webTrackFileDownload());
    ~CDlgPmjUserTrack() override;

    wxListCtrl* list() const { return m_pList; }
    std::vector<bool> ticks() const;

private:
    std::unique_ptr<CWebUserTracks> m_pWork;
    TrackDeviceExport_F m_exportGates;
    wxListCtrl* m_pList = nullptr;
};

// Fetches the list from the web client and runs the dialog modally.
void runPmjUserTracks(wxWindow* parent, const CString& dataFolder, TrackDeviceExport_F exportGates);
