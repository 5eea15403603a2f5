#pragma once
// The program's push button and check box: setText sets the label and a tool tip of the same
// text together, and while the display language is Estonian gives the control a narrower font
// (its texts run longest).

#include <wx/button.h>
#include <wx/checkbox.h>

class CMyExtButton : public wxButton
{
public:
    using wxButton::wxButton;
    virtual void setText(const wxString& text);
};

class CMyExtCheckBox : public wxCheckBox
{
public:
    using wxCheckBox::wxCheckBox;
    virtual void setText(const wxString& text);
};

// The label and tool tip of either control, and the font the language asks for.
void setControlText(wxControl& control, const wxString& text);
