#include "PictureCheckBox.h"

#include "MyExtButton.h"

// GTK builds a button for a picture alone or for a label with a picture when it is made, and a
// label given later to the first kind would take its picture's place: a control with text is made
// with a label from the start.
CPictureCheckBox::CPictureCheckBox(wxWindow* parent, wxWindowID id, bool withText)
    : wxToggleButton(parent, id, withText ? wxString(" ") : wxString(), wxDefaultPosition, wxDefaultSize,
                     withText ? wxBU_LEFT : wxBU_NOTEXT | wxBU_EXACTFIT)
{
    // A click toggles before the owner hears of it; the picture follows at once.
    Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent& event) {
        showPicture();
        event.Skip();
    });
}

void CPictureCheckBox::setPictures(const wxBitmap& unchecked, const wxBitmap& checked)
{
    m_pictures[0] = unchecked;
    m_pictures[1] = checked;
    m_nShown = -1;
    SetBitmapPosition(wxLEFT);
    showPicture();
}

void CPictureCheckBox::setText(const wxString& text)
{
    setControlText(*this, text);
}

void CPictureCheckBox::SetValue(bool state)
{
    wxToggleButton::SetValue(state);
    showPicture();
}

void CPictureCheckBox::showPicture()
{
    const int state = GetValue() ? 1 : 0;
    if (state == m_nShown || !m_pictures[state].IsOk())
        return;
    SetBitmap(m_pictures[state]);
    m_nShown = state;
}
