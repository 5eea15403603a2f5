#pragma once
// "Track map...": a modeless window with a chooser of the sport tracks and the map page control
// showing the chosen one (lap points shown and editable, no earth view, no off-line button).

#include "GoogleMapHtmlCtrl.h"
#include "NoticeSubscription.h"

#include <wx/frame.h>

#include <vector>

class wxChoice;

class CDlgTrackMap : public wxFrame
{
public:
    CDlgTrackMap(wxWindow* parent, const std::vector<CSportTrack*>& tracks);

    // Shows the track at that place of the chooser (the choice changes with it).
    void showTrack(int index);
    CGoogleMapHtmlCtrl& mapCtrl() { return m_map; }
    wxChoice* chooser() const { return m_pChooser; }
    // The title in the display language; at creation and on every language change.
    void loadTexts();

private:
    std::vector<CSportTrack*> m_tracks;
    wxChoice* m_pChooser = nullptr;
    CGoogleMapHtmlCtrl m_map;
    CNoticeSubscription m_notices;
};
