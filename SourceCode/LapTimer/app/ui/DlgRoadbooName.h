#pragma once
// The roadbook name dialog of a rally session: one field with the session's roadbook name.
// OK saves it in the session's name file and tells the session list (322); Cancel changes
// nothing. Opened by the frame's "Manage user tracks..." while the current session is a rally.

#include "SessList.h"

#include <wx/dialog.h>

class wxTextCtrl;

class CDlgRoadbooName : public wxDialog
{
public:
    enum
    {
        kIdLabel = 1667,
        kIdName = 1411,
    };

    // Without a session OK only closes the dialog.
    CDlgRoadbooName(const SessList_S* session, wxWindow* parent);

    wxTextCtrl* nameField() const { return m_pName; }

private:
    void onOk(wxCommandEvent& event);

    SessList_S m_session;
    bool m_bHasSession = false;
    wxTextCtrl* m_pName = nullptr;
};

struct TrackCommandServices_S;

// Puts the dialog behind the frame's command (the set's editRoadbookName).
void installRoadbookNameDialog(TrackCommandServices_S& tracks);
