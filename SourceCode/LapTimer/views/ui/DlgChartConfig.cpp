/*
 * Lets the user pick the chart's x axis, the channel of each row and each row's axis range. The
 * constructor copies the caller's rows into m_rows and fills the controls from the stored
 * settings; after that the handlers change only m_rows and the controls. A single axis panel
 * serves all rows: m_nOpenRow names the row it stands under, or is -1, and the auto, manual and
 * edit handlers write to that row. Settings and caller's rows are written only in onOk, after its
 * density check, so Cancel leaves both as they were.
 */
#include "DlgChartConfig.h"

#include "ChartConfigRules.h"
#include "DialogReturn.h"
#include "LangString.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "WxText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cwchar>
#include <vector>

namespace
{
const wchar_t* kOpen = L"\uFF0B";
const wchar_t* kClose = L"\uFF0D";
} // namespace

// The count is capped at kRows so that neither the copy in nor the copy back in onOk runs past an
// array. The pointer is kept, so the caller's rows must outlive the dialog; null is allowed and
// skips both copies.
CDlgChartConfig::CDlgChartConfig(ChartRowCfg_S* rows, int count, int maxGrid, wxWindow* parent)
    : wxDialog(parent, 867, _("Chart setting")), m_pCaller(rows), m_nCount(std::min(count, kRows)),
      m_nMaxGrid(maxGrid)
{
    const SessList_S* cur = CSessListDb::getInstance()->getCurSession();
    // This flag picks which set of chart options is read below and written in onOk; without a
    // current session it is false.
    m_bDrag = cur && cur->raceType == 4;
    for (int i = 0; i < m_nCount && rows; ++i)
        m_rows[i] = rows[i];

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* display = new wxStaticBoxSizer(wxVERTICAL, this, langText(1055));
    m_pRefLines = new wxCheckBox(display->GetStaticBox(), ID_REF_LINES, langText(1056));
    display->Add(m_pRefLines, 0, wxALL, 4);
    top->Add(display, 0, wxEXPAND | wxALL, 6);

    auto* xBox = new wxStaticBoxSizer(wxHORIZONTAL, this, langText(1006));
    // wxRB_GROUP starts a new group, which the distance button after it joins, so exactly one of
    // the two is on.
    m_pTime = new wxRadioButton(xBox->GetStaticBox(), ID_TIME_BASE, langText(658), wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
    m_pDist = new wxRadioButton(xBox->GetStaticBox(), ID_DIST_BASE, langText(659));
    xBox->Add(m_pTime, 0, wxALL, 4);
    xBox->Add(m_pDist, 0, wxALL, 4);
    top->Add(xBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    m_pYBox = new wxStaticBoxSizer(wxVERTICAL, this, langText(1007));
    wxWindow* yParent = m_pYBox->GetStaticBox();
    for (int r = 0; r < kRows; ++r)
    {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        m_pCheck[r] = new wxCheckBox(yParent, ID_ROW_CHECK + r, wxEmptyString);
        m_pChoice[r] = new wxChoice(yParent, ID_ROW_CHOICE + r);
        m_pButton[r] = new wxButton(yParent, ID_ROW_BUTTON + r, wxString(kOpen), wxDefaultPosition,
                                    wxSize(24, -1), wxBU_EXACTFIT);
        line->Add(m_pCheck[r], 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        line->Add(m_pChoice[r], 1, wxALL, 2);
        line->Add(m_pButton[r], 0, wxALL, 2);
        m_pYBox->Add(line, 0, wxEXPAND);
        // r is captured by value, because the loop variable is gone by the time the handler runs.
        m_pCheck[r]->Bind(wxEVT_CHECKBOX, [this, r](wxCommandEvent&) { onRowTick(r); });
        m_pButton[r]->Bind(wxEVT_BUTTON, [this, r](wxCommandEvent&) { onRowButton(r); });
    }
    // Built once and kept hidden outside the sizer; onRowButton puts it under a row and closePanel
    // takes it out again.
    m_pAxisPanel = new wxPanel(yParent);
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    m_pAuto =
        new wxRadioButton(m_pAxisPanel, ID_AUTO, langText(1029), wxDefaultPosition, wxDefaultSize,
                          wxRB_GROUP);
    m_pManual = new wxRadioButton(m_pAxisPanel, ID_MANUAL, langText(1030));
    grid->Add(m_pAuto);
    grid->Add(m_pManual);
    const int labels[3] = {1031, 1032, 1033};
    for (int k = 0; k < 3; ++k)
    {
        grid->Add(new wxStaticText(m_pAxisPanel, 1711 + k, langText(labels[k])), 0, wxALIGN_CENTER_VERTICAL);
        m_pEdit[k] = new wxTextCtrl(m_pAxisPanel, ID_MAX + k);
        grid->Add(m_pEdit[k], 1, wxEXPAND);
        m_pEdit[k]->Bind(wxEVT_TEXT, [this, k](wxCommandEvent&) { onEdit(k); });
    }
    m_pAxisPanel->SetSizer(grid);
    m_pAxisPanel->Hide();
    m_pAuto->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onAuto(); });
    m_pManual->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onManual(); });
    top->Add(m_pYBox, 0, wxEXPAND | wxALL, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, langText(90));
    ok->SetDefault();
    returnPressesDefault(*this);
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, langText(91)), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    m_pTime->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onXAxis(true); });
    m_pDist->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onXAxis(false); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);

    // Initial state from the options.
    m_pRefLines->SetValue(CRegistrySetting::g_GetAxisRefLine());
    // The axis buttons must be set before the rows are filled, since fillChoice reads m_pTime to
    // choose the item texts.
    const bool timeBased = CRegistrySetting::g_GetChartTimeBased(m_bDrag);
    (timeBased ? m_pTime : m_pDist)->SetValue(true);
    std::vector<CString> stored;
    CRegistrySetting::g_GetChartType(m_bDrag, &stored);
    for (int r = 0; r < kRows; ++r)
    {
        // A row with no stored entry, or with one that is no number, gets 0 and starts unticked.
        const int id =
            r < static_cast<int>(stored.size())
                ? static_cast<int>(std::wcstol(stored[static_cast<size_t>(r)].GetString(), nullptr, 10))
                : 0;
        m_pCheck[r]->SetValue(id != 0);
        fillChoice(r, CChartConfigRules::itemOfChannel(id));
    }
    // A separate loop, because onRowTick looks at all ticks and would tick row 0 if the later ones
    // were not yet set. With nothing stored, this pass ticks row 0.
    for (int r = 0; r < kRows; ++r)
        onRowTick(r);
    Fit();
}

void CDlgChartConfig::fillChoice(int row, int item)
{
    wxChoice* c = m_pChoice[row];
    c->Clear();
    const bool timeBased = m_pTime->GetValue();
    for (int i = 0; i < CChartConfigRules::kItems; ++i)
        c->Append(langText(CChartConfigRules::textIdOfItem(i, timeBased)));
    // Clear dropped the selection, so it is set again once the items exist.
    c->SetSelection(item);
}

// The result depends on the x axis as well as on the item, so it is asked for afresh when needed
// and not kept.
int CDlgChartConfig::channelOfRow(int row) const
{
    return CChartConfigRules::channelOfItem(m_pChoice[row]->GetSelection(), m_pTime->GetValue());
}

void CDlgChartConfig::onRowTick(int row)
{
    const bool on = m_pCheck[row]->GetValue();
    m_pChoice[row]->Enable(on);
    m_pButton[row]->Enable(on);
    // The open panel goes whenever its row's tick changes, so a disabled row never keeps it.
    if (m_nOpenRow == row)
        closePanel();
    bool any = false;
    for (int r = 0; r < kRows; ++r)
        any = any || m_pCheck[r]->GetValue();
    // At least one row stays ticked: unticking the last one ticks it again. SetValue raises no
    // checkbox event, so this does not call itself.
    if (!any)
    {
        m_pCheck[row]->SetValue(true);
        m_pChoice[row]->Enable(true);
        m_pButton[row]->Enable(true);
    }
}

void CDlgChartConfig::closePanel()
{
    if (m_nOpenRow < 0)
        return;
    m_pButton[m_nOpenRow]->SetLabel(kOpen);
    // Detach takes the panel out of the sizer without destroying it, so the same window can be
    // inserted again.
    m_pYBox->Detach(m_pAxisPanel);
    m_pAxisPanel->Hide();
    m_nOpenRow = -1;
    Layout();
    Fit();
}

void CDlgChartConfig::onRowButton(int row)
{
    // Remembered before closePanel resets m_nOpenRow, so that pressing the open row's button just
    // closes the panel.
    const int wasOpen = m_nOpenRow;
    for (wxButton* b : m_pButton)
        b->SetLabel(kOpen);
    closePanel();
    if (wasOpen == row)
        return;
    m_nOpenRow = row;
    // With the panel detached, row r is item r of the sizer, so index row + 1 is the place right
    // below it. Were the panel still in, the rows beneath it would be one further down.
    m_pYBox->Insert(static_cast<size_t>(row + 1), m_pAxisPanel, 0, wxEXPAND | wxLEFT, 20);
    m_pAxisPanel->Show();
    m_pButton[row]->SetLabel(kClose);
    const ChartRowCfg_S& cfg = m_rows[row];
    const bool manual = cfg.fixedMin == 1;
    (manual ? m_pManual : m_pAuto)->SetValue(true);
    // The order max, min, step must match the fields from ID_MAX on and the meaning of which in
    // onEdit.
    const double values[3] = {cfg.max, cfg.min, cfg.step};
    for (int k = 0; k < 3; ++k)
    {
        m_pEdit[k]->Enable(manual);
        // ChangeValue raises no text event, unlike SetValue. Otherwise onEdit would store the text
        // rounded to one decimal over the exact value.
        m_pEdit[k]->ChangeValue(manual ? wxString::Format("%.1f", values[k]) : wxString());
    }
    Layout();
    Fit();
}

void CDlgChartConfig::onAuto()
{
    for (wxTextCtrl* e : m_pEdit)
    {
        e->Disable();
        e->ChangeValue(wxString());
    }
    // The whole row goes back to its defaults, so limits typed earlier do not return when manual
    // is chosen again.
    if (m_nOpenRow >= 0)
        m_rows[m_nOpenRow] = ChartRowCfg_S{};
}

void CDlgChartConfig::onManual()
{
    // Only the flag changes; the limits stay as they are until a field is edited.
    if (m_nOpenRow >= 0)
        m_rows[m_nOpenRow].fixedMin = 1;
    for (wxTextCtrl* e : m_pEdit)
        e->Enable();
}

void CDlgChartConfig::onEdit(int which)
{
    if (m_nOpenRow < 0 || which < 0 || which > 2)
        return;
    const CString text(m_pEdit[which]->GetValue().wc_str());
    // Text that is refused stays in the field, while the row keeps the last value accepted.
    if (!CChartConfigRules::acceptNumberText(text))
        return;
    const double v =
        CChartConfigRules::axisValue(which, std::wcstod(text.GetString(), nullptr), channelOfRow(m_nOpenRow));
    ChartRowCfg_S& cfg = m_rows[m_nOpenRow];
    (which == 0 ? cfg.max : (which == 1 ? cfg.min : cfg.step)) = v;
}

void CDlgChartConfig::onXAxis(bool timeBased)
{
    // Goes on only if the button for this base is really the one that is on.
    if (timeBased ? m_pDist->GetValue() : m_pTime->GetValue())
        return;
    for (int r = 0; r < kRows; ++r)
    {
        // The selection is saved and put back so that relabelling the item cannot move the row to
        // another one.
        const int sel = m_pChoice[r]->GetSelection();
        m_pChoice[r]->SetString(4, langText(timeBased ? 191 : 190));
        m_pChoice[r]->SetSelection(sel);
    }
}

bool CDlgChartConfig::onOk()
{
    // Every row is checked, unticked ones too, and before anything is stored, so a refusal leaves
    // the dialog open and the settings unchanged.
    for (int r = 0; r < kRows; ++r)
    {
        if (!CChartConfigRules::tooDense(m_rows[r], m_nMaxGrid))
            continue;
        CString format;
        loadLangString(1037, format);
        const CString name(m_pChoice[r]->GetStringSelection().wc_str());
        // The range divided by the allowed number of grid lines: a range of 100 with a maximum of
        // 20 passes 5 to the message.
        const CString text =
            CChartConfigRules::densityMessage(format, (m_rows[r].max - m_rows[r].min) / m_nMaxGrid, name);
        wxMessageBox(wxString(text.GetString()), "Lapmira", wxOK | wxICON_INFORMATION, this);
        return false;
    }
    CRegistrySetting::g_SetAxisRefLine(m_pRefLines->GetValue());
    CRegistrySetting::g_SetChartTimeBased(m_bDrag, m_pTime->GetValue());
    std::vector<CString> ids;
    // Ticked rows are packed to the front. With only rows 0 and 2 ticked, the caller's entry 1
    // receives row 2, in step with the order of ids.
    int out = 0;
    for (int r = 0; r < kRows; ++r)
    {
        if (!m_pCheck[r]->GetValue())
            continue;
        CString id;
        id.Format(L"%d", channelOfRow(r));
        ids.push_back(id);
        if (m_pCaller && out < m_nCount)
            m_pCaller[out++] = m_rows[r];
    }
    CRegistrySetting::g_SetChartType(m_bDrag, &ids);
    // Entries left over lose only their fixed-range flag; their old limits remain.
    for (; m_pCaller && out < m_nCount; ++out)
        m_pCaller[out].fixedMin = 0;
    // EndModal may be called only while the dialog runs modally; otherwise just the return code is
    // set.
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
    return true;
}
