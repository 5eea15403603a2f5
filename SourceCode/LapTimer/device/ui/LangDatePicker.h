#pragma once
// A date field with a drop-down calendar whose date is written in the display language's order
// (common/DateInLanguage): the toolkit's own date picker writes the order of the process's C
// locale, month first, whatever language the program speaks. A typed date in that order counts at
// once and is taken when the field loses the keyboard; a text that is no such date gives way to
// the date shown before. The owner calls showInLanguage after a change of the display language.

#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/datetime.h>

class CLangDatePicker : public wxComboCtrl
{
public:
    // date: the first date shown (an invalid one: today).
    CLangDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date = wxDefaultDateTime);

    // The date shown; a typed text that reads as a date counts before it is taken.
    wxDateTime date() const;
    // Shows the date (the time of day is dropped); an invalid one changes nothing.
    void setDate(const wxDateTime& date);
    // Writes the date again, in the display language's order.
    void showInLanguage();
    // The date as this field writes it in the display language.
    static wxString dateText(const wxDateTime& date);

private:
    class CCalendarPopup;

    void takeTypedText();
    bool readText(const wxString& text, wxDateTime& out) const;

    wxDateTime m_date;
};
