#pragma once
// Shows laps as rows with a tick box each and hands the ticks back. Three uses, set by the
// flags before ShowModal: the laps a session ignores (with the minimum lap time, which it
// stores), two laps of a session (OK wants exactly two), and the laps to export as KML (any
// number). The opener builds the lines; the dialog never reads laps itself.

#include "LapTimeRange.h"
#include "SelIgnoreGridListWnd.h"

#include "Platform/mfc/CString.h"

#include <wx/dialog.h>

#include <vector>

class wxChoice;
class wxStaticText;
struct SessList_S;

class CSelectIgnoreDlg : public wxDialog
{
public:
    enum
    {
        IDC_PROMPT = 1378,
        IDC_GRID = 1379,
        IDC_MIN_LAP_LABEL = 1724,
        IDC_MIN_LAP_TIME = 1443,
    };

    // The lines and ticks are copied; the session (may be null) is the caller's and gets the
    // minimum lap time chosen here.
    CSelectIgnoreDlg(const std::vector<CString>& items, const std::vector<bool>& checks, SessList_S* session,
                     wxWindow* parent);

    int ShowModal() override;

    bool m_bSelectTwoLaps = false;
    bool m_bSelectKmlLaps = false;

    CSelIgnoreGridListWnd* grid() const { return m_pGrid; }
    wxChoice* minLapTimeList() const { return m_pMinLapTime; }
    wxStaticText* prompt() const { return m_pPrompt; }

    // The Min Lap Time list's choice: the laps shorter than it become ticked, the others not.
    void onMinLapTimeChanged();
    // OK's work: false while the dialog has to stay open.
    bool applyOk();

private:
    void onInitDialog();
    int shownMinLapTime() const;

    std::vector<CString> m_items;
    std::vector<bool> m_checks;
    SessList_S* m_pSession;
    MinLapTimeChoices_S m_choices;

    wxStaticText* m_pPrompt = nullptr;
    CSelIgnoreGridListWnd* m_pGrid = nullptr;
    wxStaticText* m_pMinLapLabel = nullptr;
    wxChoice* m_pMinLapTime = nullptr;
};
