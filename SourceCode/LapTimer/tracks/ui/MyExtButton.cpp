/*
 * Both controls hand themselves to one helper for label, tool tip and font.
 */
#include "MyExtButton.h"

#include "RegistrySetting.h"

#include <wx/settings.h>

void setControlText(wxControl& control, const wxString& text)
{
    control.SetLabel(text);
    control.SetToolTip(text);
    // Starting from the system font each time keeps repeated calls from shrinking the text
    // further.
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (CRegistrySetting::isEstonianLanguage())
        font = font.Smaller();
    control.SetFont(font);
}

void CMyExtButton::setText(const wxString& text)
{
    setControlText(*this, text);
}

void CMyExtCheckBox::setText(const wxString& text)
{
    setControlText(*this, text);
}
