#pragma once
// A check box that shows its state by a picture, as the beacon page's tools and options do. GTK's
// check boxes carry no picture, so this is a push-like toggle whose picture follows its value,
// the text left of centre beside it. setText works as the program's other buttons' (label, tool
// tip and the language's font).

#include <wx/tglbtn.h>

class CPictureCheckBox : public wxToggleButton
{
public:
    // A control without text shows its picture alone and keeps no label.
    CPictureCheckBox(wxWindow* parent, wxWindowID id, bool withText);

    // The pictures of the unchecked and the checked state; one for both when they are the same.
    void setPictures(const wxBitmap& unchecked, const wxBitmap& checked);
    void setText(const wxString& text);
    void SetValue(bool state) override;

private:
    void showPicture();

    wxBitmap m_pictures[2];
    int m_nShown = -1; // the state whose picture is on
};
