/*
 * Offers the laps of a session and of its comparison sessions in a modal list and hands back the
 * chosen session and lap pair. The list is rebuilt each time the dialog is shown, with m_items
 * kept in step with the visible entries so that a selection index leads back to its ids. The two
 * reference fields serve as input for the preselection and as output once OK has accepted a lap.
 * chooseReferenceLap wraps the exchange for callers that keep the pair themselves.
 */
#include "DlgSetReferenceLap.h"

#include "ChartPanelRules.h"
#include "DialogReturn.h"
#include "LangString.h"
#include "SessAnaDb.h"
#include "SessListDb.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace
{
wxString langText(int id)
{
    CString t;
    loadLangString(id, t);
    return wxString(t.GetString());
}

// A negative max asks the database for the count first; zero yields an empty list without a query.
// The buffer is then cut to what the query returned: room for 12 with 10 read gives 10 laps, and a
// negative result gives none.
std::vector<LapRecord_S> lapsOf(int sessId, int variant, int max)
{
    CSessAnaDb ana(sessId, variant);
    const int count = max >= 0 ? max : ana.countLaps();
    std::vector<LapRecord_S> laps(static_cast<size_t>(std::max(0, count)));
    if (!laps.empty())
        laps.resize(
            static_cast<size_t>(std::max(0, ana.queryAllLaps(laps.data(), static_cast<int>(laps.size())))));
    return laps;
}
} // namespace

CDlgSetReferenceLap::CDlgSetReferenceLap(SessList_S* session, wxWindow* parent)
    : wxDialog(parent, IDD, langText(801), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pSession(session)
{
    auto* label = new wxStaticText(this, IDC_LABEL, langText(802));
    m_pList = new wxChoice(this, IDC_LAPS, wxDefaultPosition, wxSize(260, -1));
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    auto* cancel = new wxButton(this, wxID_CANCEL, langText(91));
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); });
    ok->SetDefault();
    returnPressesDefault(*this);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(cancel, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(label, 0, wxALL, 8);
    top->Add(m_pList, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 4);
    SetSizerAndFit(top);
}

int CDlgSetReferenceLap::ShowModal()
{
    fillList();
    return wxDialog::ShowModal();
}

void CDlgSetReferenceLap::fillList()
{
    m_pList->Clear();
    m_items.clear();
    // Both lists are already empty here, so a session without laps shows no entries, not even
    // those of its comparisons.
    if (!m_pSession || m_pSession->laps <= 0)
        return;
    std::vector<CString> texts;
    int chosen = -1;
    // m_items and texts must grow together, because the position in the control is later used as
    // an index into m_items. A bestLap of 0 marks no lap as best.
    auto add = [&](int comp, int sessId, const std::vector<LapRecord_S>& laps, int bestLap) {
        for (const LapRecord_S& lap : laps)
        {
            if (sessId == m_nRefSessId && lap.id == m_nRefLapId)
                chosen = static_cast<int>(m_items.size());
            m_items.push_back({sessId, lap.id});
            texts.push_back(chartpanel::lapChooserText(comp, lap, bestLap > 0 && lap.id == bestLap));
        }
    };
    add(0, m_pSession->id, lapsOf(m_pSession->id, 0, m_pSession->laps), m_pSession->bestLapNo);
    CompareSessInfo_S* info[2] = {};
    // Without a store both pointers stay null and the comparison laps are listed with no best
    // mark.
    if (CSessListDb* store = CSessListDb::getInstance())
        store->getCompareInfos(&info[0], &info[1]);
    const int comps[2] = {m_pSession->comp1, m_pSession->comp2};
    // The laps are read through the current session's id with the comparison id as variant. With
    // comps {0, 57} the first is skipped and 57 is listed as comparison 2.
    for (int k = 0; k < 2; ++k)
    {
        if (comps[k] <= 0)
            continue;
        // Comparison 1's best lap only from its own summary.
        const int best = info[k] && info[k]->sessId == comps[k] ? info[k]->bestLapNo : 0;
        add(k + 1, comps[k], lapsOf(m_pSession->id, comps[k], -1), best);
    }
    for (size_t i = 0; i < texts.size(); ++i)
        m_pList->Append(wxString(texts[i].GetString()));
    if (chosen >= 0)
        m_pList->SetSelection(chosen);
}

void CDlgSetReferenceLap::onOk()
{
    if (!m_pSession)
    {
        EndModal(wxID_OK);
        return;
    }
    const int sel = m_pList->GetSelection();
    int sessId = m_pSession->id, lapNo = 0;
    // With nothing selected, the result stays the current session with lap 0.
    if (sel >= 0 && static_cast<size_t>(sel) < m_items.size())
    {
        sessId = m_items[size_t(sel)].sessId;
        lapNo = m_items[size_t(sel)].lapNo;
    }
    CSessAnaDb ana(m_pSession->id, sessId);
    LapRecord_S lap{};
    // Returning without EndModal keeps the dialog open and both reference fields unchanged, so
    // another lap can be picked. Lap 0 skips the lookup.
    if (lapNo > 0 && ana.queryLapById(lapNo, &lap) && lap.id == lapNo && lap.bFailed == 1)
        return; // an ignored lap cannot be the reference
    m_nRefSessId = sessId;
    m_nRefLapId = lapNo;
    EndModal(wxID_OK);
}

bool chooseReferenceLap(wxWindow* parent, SessList_S* session, int& refSessId, int& refLapId)
{
    CDlgSetReferenceLap dlg(session, parent);
    dlg.m_nRefSessId = refSessId;
    dlg.m_nRefLapId = refLapId;
    // On cancel the caller's pair keeps its old values.
    if (dlg.ShowModal() != wxID_OK)
        return false;
    refSessId = dlg.m_nRefSessId;
    refLapId = dlg.m_nRefLapId;
    return true;
}
