#pragma once
// A small keypad for one number, entered with the mouse or the digit keys. The caller sets the
// starting value, whether decimals are allowed and the range; after OK the value is clamped into
// the range (CNumPadState holds the entry).

#include "NumPadState.h"

#include <wx/dialog.h>

class wxStaticText;

class CDlgNumPad : public wxDialog
{
public:
    enum
    {
        IDC_DISPLAY = 1619,
        IDC_DIGIT_0 = 1620,
        IDC_POINT = 1638,
        IDC_CLEAR = 1633,
        IDC_BACKSPACE = 1632,
        IDC_CANCEL = 1630,
        IDC_OK = 1631,
        IDC_PLUS_10 = 1634,
        IDC_PLUS_1 = 1635,
        IDC_MINUS_1 = 1636,
        IDC_MINUS_10 = 1637,
    };
    // The button of a digit 0 to 9.
    static int digitId(int digit);

    explicit CDlgNumPad(wxWindow* parent);

    void setValue(double value) { m_state.setValue(value); }
    void setAllowDecimal(bool allow) { m_state.setAllowDecimal(allow); }
    void setRange(double minimum, double maximum) { m_state.setRange(minimum, maximum); }
    double getValue() const { return m_state.value(); }

    int ShowModal() override;

private:
    void showDisplay();
    void onKey(wxKeyEvent& event);

    CNumPadState m_state;
    wxStaticText* m_pDisplay = nullptr;
};
