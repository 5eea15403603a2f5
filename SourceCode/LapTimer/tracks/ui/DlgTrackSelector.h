#pragma once
// Chooses the track of one session from three lists (online and offline catalogue tracks near
// it, and the user tracks), with the session's trace and the chosen track's gates as a preview.
// Apply writes the choice into the session row; the caller re-analyses when `changed` says so.
// In forced mode there is no Close and no close box and Escape does nothing: the user applies a
// choice or creates a new track.

#include "SessList.h"
#include "TrackSelection.h"

#include <wx/dialog.h>

#include <vector>

class CRacingTraceWnd;
class wxChoice;

class CDlgTrackSelector : public wxDialog
{
public:
    enum
    {
        IDC_PREVIEW = 1672,
        IDC_ONLINE_BOX = 1668,
        IDC_ONLINE = 1443,
        IDC_OFFLINE_BOX = 1669,
        IDC_OFFLINE = 1444,
        IDC_USER_BOX = 1670,
        IDC_USER = 1445,
        IDC_CREATE = 1265,
    };

    // `changed` is set when the session row was written; the caller clears it first.
    CDlgTrackSelector(bool* changed, SessList_S* session, bool forced, const CString& dataFolder,
                      wxWindow* parent);

    wxChoice* list(TrackSelectorList_E which) const { return m_pLists[which]; }
    CRacingTraceWnd* preview() const { return m_pPreview; }
    const std::vector<CString>& beaconLines() const { return m_beaconLines; }
    // The catalogue track whose picture the preview shows; 0 for none.
    int previewMapId() const { return m_nPreviewMapId; }
    const CTrackSelection& model() const { return m_model; }

private:
    void onChoice(wxCommandEvent& event);
    void onApply(wxCommandEvent& event);
    void onCreate(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    // The session's row could not take the choice: said with the cause (the dialog stays open).
    void tellRowNotWritten();
    void updatePreview();

    bool* m_pChanged;
    SessList_S* m_pSession;
    bool m_bForced;
    CString m_strDataFolder;
    CTrackSelection m_model;
    wxChoice* m_pLists[kTrackListCount] = {};
    CRacingTraceWnd* m_pPreview = nullptr;
    std::vector<CString> m_beaconLines;
    int m_nPreviewMapId = 0;
    SessList_S m_previewSession;
};

// The session's track in cancellable (forced false) or forced mode; true when the dialog ended
// with OK and changed the row, which is then re-read into `session`.
bool runTrackSelector(SessList_S* session, bool forced, const CString& dataFolder);
