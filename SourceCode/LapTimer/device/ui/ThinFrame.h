#pragma once
// A frame for a tab page: hosts one child (its first), which fills the client area 2 pixels
// inside the frame's edge on every side; the edge is drawn in the theme's face colour with a
// one-pixel shadow line around it. Focus given to the frame goes on to the page.

#include <wx/window.h>

class CThinFrame : public wxWindow
{
public:
    static constexpr int kInset = 2;

    // A frame under `parent` (a tab control) for one page, which is then made as the frame's
    // child. Moving a page made under a tab control into a frame afterwards does not move its
    // toolkit widget, which stays a loose child of the tabs: the page is not drawn inside the
    // frame and Tab is caught in its fields.
    static CThinFrame* make(wxWindow* parent);

    wxWindow* page() const;

protected:
    // The page's own need and the edge around it: a tab control sizes its pages, and so the
    // window, from this.
    wxSize DoGetBestSize() const override;

private:
    explicit CThinFrame(wxWindow* parent, int id);
    void onSize(wxSizeEvent& event);
    void onPaint(wxPaintEvent& event);
    void onFocus(wxFocusEvent& event);
};
