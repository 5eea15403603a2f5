/*
 * Ties a wxComboCtrl text field to a calendar popup around one stored date, m_date. The date can
 * change by a calendar pick through setDate, or by typed text that takeTypedText parses when the
 * field loses focus or the popup opens. Either way showInLanguage then rewrites the field from
 * m_date, so the text returns to the display language's form. Text that does not parse never
 * reaches m_date.
 */
#include "LangDatePicker.h"

#include "DateInLanguage.h"
#include "LangString.h"

#include <wx/textctrl.h>

// The calendar under the field: a picked day becomes the field's date at once, a double click
// also closes it.
class CLangDatePicker::CCalendarPopup : public wxCalendarCtrl, public wxComboPopup
{
public:
    // The base is left uncreated here; Create builds the calendar window once the combo supplies a
    // parent.
    explicit CCalendarPopup(CLangDatePicker& owner) : m_owner(owner) {}

    bool Create(wxWindow* parent) override
    {
        // Starts from the owner's m_date, so that member must be valid before the popup is
        // created; the constructor's initialiser sees to it.
        if (!wxCalendarCtrl::Create(parent, wxID_ANY, m_owner.m_date, wxPoint(0, 0), wxDefaultSize,
                                    wxCAL_SEQUENTIAL_MONTH_SELECTION | wxCAL_SHOW_HOLIDAYS | wxBORDER_SUNKEN))
            return false;
        Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent&) { m_owner.setDate(GetDate()); });
        Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) {
            m_owner.setDate(GetDate());
            Dismiss();
        });
        return true;
    }
    wxWindow* GetControl() override { return this; }
    // The combo's proposed width and heights are ignored, as a calendar needs its own full size.
    wxSize GetAdjustedSize(int, int, int) override { return GetBestSize(); }
    // Opening: a date typed so far is taken, and the calendar starts on the field's date.
    void SetStringValue(const wxString&) override
    {
        m_owner.takeTypedText();
        SetDate(m_owner.m_date);
    }
    // Closing: the field keeps the date it has.
    wxString GetStringValue() const override { return dateText(m_owner.m_date); }

private:
    CLangDatePicker& m_owner;
};

CLangDatePicker::CLangDatePicker(wxWindow* parent, wxWindowID id, const wxDateTime& date)
    : wxComboCtrl(parent, id), m_date(date.IsValid() ? date.GetDateOnly() : wxDateTime::Today())
{
    SetPopupControl(new CCalendarPopup(*this));
    if (wxTextCtrl* text = GetTextCtrl())
        text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            // Skipping lets the native control finish its own focus handling.
            event.Skip();
            takeTypedText();
        });
    showInLanguage();
    // Wide enough for the longest order the languages write ("2024. 03. 02.").
    SetInitialSize(GetSizeFromText(L"8888. 88. 88."));
}

wxString CLangDatePicker::dateText(const wxDateTime& date)
{
    if (!date.IsValid())
        return wxString();
    // wxDateTime counts months from 0 and dateInLanguage from 1: March is 2 there and 3 here.
    // readText shifts it back.
    const CString text = dateInLanguage(date.GetYear(), static_cast<int>(date.GetMonth()) + 1, date.GetDay(),
                                        getLangStringLanguage());
    return wxString(text.GetString());
}

bool CLangDatePicker::readText(const wxString& text, wxDateTime& out) const
{
    int year = 0, month = 0, day = 0;
    if (!parseDateInLanguage(CString(text.ToStdWstring()), getLangStringLanguage(), year, month, day))
        return false;
    out = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), static_cast<wxDateTime::Month>(month - 1),
                     year);
    return out.IsValid();
}

wxDateTime CLangDatePicker::date() const
{
    // Only reads: neither m_date nor the text changes, so asking in the middle of typing does not
    // disturb the field.
    wxDateTime typed;
    return readText(GetValue(), typed) ? typed : m_date;
}

void CLangDatePicker::setDate(const wxDateTime& date)
{
    if (!date.IsValid())
        return;
    m_date = date.GetDateOnly();
    showInLanguage();
}

void CLangDatePicker::showInLanguage()
{
    // SetText leaves the popup alone. Handing it the text would call its SetStringValue, which
    // comes back here through takeTypedText.
    SetText(dateText(m_date));
}

void CLangDatePicker::takeTypedText()
{
    wxDateTime typed;
    if (readText(GetValue(), typed))
        m_date = typed;
    showInLanguage();
}
