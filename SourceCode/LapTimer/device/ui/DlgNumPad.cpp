/*
 * Lays out the pad as a dialog and turns button presses into calls on m_state, which holds the
 * entry; the dialog itself keeps no number. Mouse clicks and digit keys share one path: onKey
 * makes a button event from a key, and the one button handler changes m_state and redraws the
 * display. The pad has to be opened through ShowModal, which starts the entry and sets the point
 * button to match the caller's settings.
 */
#include "DlgNumPad.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

int CDlgNumPad::digitId(int digit)
{
    // 0 is 1620; 1 to 9 run from 1629 down in rows of three ("1 2 3" = 1629 1628 1627).
    static const int ids[10] = {1620, 1629, 1628, 1627, 1626, 1625, 1624, 1623, 1622, 1621};
    return digit >= 0 && digit <= 9 ? ids[digit] : wxID_ANY;
}

CDlgNumPad::CDlgNumPad(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxRESIZE_BORDER | wxBORDER_RAISED)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pDisplay = new wxStaticText(this, IDC_DISPLAY, wxString(), wxDefaultPosition, wxSize(180, -1),
                                  wxALIGN_RIGHT | wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    top->Add(m_pDisplay, 0, wxEXPAND | wxALL, 4);

    auto* grid = new wxGridSizer(4, 2, 2);
    auto add = [this, grid](int id, const wxString& text) {
        auto* b = new wxButton(this, id, text, wxDefaultPosition, wxSize(44, 36));
        grid->Add(b, 0, wxEXPAND);
        return b;
    };
    add(IDC_MINUS_10, "<<-10");
    add(IDC_MINUS_1, "<-1");
    add(IDC_PLUS_1, "+1>");
    add(IDC_PLUS_10, "+10>>");
    for (int row : {7, 4, 1})
    {
        for (int d = row; d < row + 3; ++d)
            add(digitId(d), wxString::Format("%d", d));
        // The fourth column carries the commands, so the 7 row ends in C, the 4 row in backspace
        // and the 1 row in cancel.
        add(row == 7 ? IDC_CLEAR : row == 4 ? IDC_BACKSPACE : IDC_CANCEL,
            row == 7 ? wxString("C") : row == 4 ? wxString(L"\u2190") : wxString(L"\u2715"));
    }
    add(digitId(0), "0");
    add(IDC_POINT, ".");
    // The empty cell keeps OK in the fourth column, below cancel.
    grid->AddSpacer(0);
    add(IDC_OK, L"\u2713");
    top->Add(grid, 1, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        const int id = e.GetId();
        for (int d = 0; d <= 9; ++d)
        {
            if (id == digitId(d))
                m_state.digit(d);
        }
        switch (id)
        {
        case IDC_PLUS_10: m_state.step(10); break;
        case IDC_PLUS_1: m_state.step(1); break;
        case IDC_MINUS_1: m_state.step(-1); break;
        case IDC_MINUS_10: m_state.step(-10); break;
        case IDC_POINT: m_state.point(); break;
        case IDC_BACKSPACE: m_state.backspace(); break;
        case IDC_CLEAR: m_state.clear(); break;
        case IDC_OK:
            // accept comes before EndModal so that the caller's getValue after wxID_OK reads the
            // accepted value; cancel skips it.
            m_state.accept();
            EndModal(wxID_OK);
            return;
        case IDC_CANCEL:
            EndModal(wxID_CANCEL);
            return;
        default: break;
        }
        showDisplay();
    });
    Bind(wxEVT_CHAR_HOOK, &CDlgNumPad::onKey, this);
    // The pad has no Cancel of the toolkit's own id, so Escape would do nothing.
    SetEscapeId(IDC_CANCEL);
}

int CDlgNumPad::ShowModal()
{
    m_state.start();
    FindWindow(IDC_POINT)->Enable(m_state.allowDecimal());
    showDisplay();
    return wxDialog::ShowModal();
}

void CDlgNumPad::showDisplay()
{
    m_pDisplay->SetLabel(wxString::FromUTF8(m_state.display()));
}

void CDlgNumPad::onKey(wxKeyEvent& event)
{
    // Only the digit keys are mapped, so the point key never enters a point.
    const int key = event.GetKeyCode();
    int digit = -1;
    if (key >= '0' && key <= '9')
        digit = key - '0';
    else if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        digit = key - WXK_NUMPAD0;
    if (digit < 0)
    {
        // Other keys must go on, or Escape and keyboard navigation would stop working in the pad.
        event.Skip();
        return;
    }
    // Key 7 becomes a click of id 1623, which the handler turns back into digit(7).
    wxCommandEvent click(wxEVT_BUTTON, digitId(digit));
    click.SetEventObject(FindWindow(digitId(digit)));
    ProcessWindowEvent(click);
}
