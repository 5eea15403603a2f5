/*
 * A window that pairs a chooser of tracks with a map page control. The entries are added in the
 * order of m_tracks, so a chooser index is also an index into that vector, and showTrack relies on
 * this. The track pointers are borrowed: the window does not delete them.
 */
#include "DlgTrackMap.h"

#include "LangString.h"
#include "SportTrack.h"

#include <wx/choice.h>
#include <wx/sizer.h>

namespace
{
constexpr int kStrTitle = 33602;
}

CDlgTrackMap::CDlgTrackMap(wxWindow* parent, const std::vector<CSportTrack*>& tracks)
    : m_tracks(tracks)
{
    Create(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(900, 700));
    loadTexts();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_pChooser = new wxChoice(this, wxID_ANY);
    for (CSportTrack* track : m_tracks)
        m_pChooser->Append(wxString(track->getName().str()));
    sizer->Add(m_pChooser, 0, wxEXPAND | wxALL, 4);
    if (obWebBrowser::CIeWebCtrl* browser = m_map.create(0, this))
    {
        // Set after create, which replaces the controller; options set on the earlier one would be
        // lost.
        CMapPageCtrl& map = m_map.map();
        map.m_enableLapAnalysis = true;
        map.m_enableEarthView = false;
        map.m_showOfflineBtn = false;
        sizer->Add(browser, 1, wxEXPAND);
    }
    SetSizer(sizer);
    m_pChooser->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { showTrack(event.GetSelection()); });
    if (!m_tracks.empty())
        showTrack(0);
    m_notices.subscribe([this](const CNotice& notice) {
        if (notice.code() == NOTIFY_LANGUAGE_CHANGED)
            loadTexts();
    });
}

void CDlgTrackMap::loadTexts()
{
    CString title;
    loadLangString(kStrTitle, title);
    // Text after the dots of a menu item is not part of a title.
    std::wstring caption = title.str();
    // Turns "Track map..." into "Track map"; a text of dots alone becomes an empty title.
    while (!caption.empty() && caption.back() == L'.')
        caption.pop_back();
    SetTitle(caption);
}

void CDlgTrackMap::showTrack(int index)
{
    // Also turns away the -1 that wxChoice gives for no selection.
    if (index < 0 || index >= static_cast<int>(m_tracks.size()))
        return;
    // SetSelection sends no choice event, so this does not call showTrack again.
    m_pChooser->SetSelection(index);
    m_map.setTrack(m_tracks[static_cast<size_t>(index)]);
}
