#pragma once
// The splash window shown while the program starts: the splash picture alone, or with one
// line of status text over its lower part.

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/translation.h>

class CInitSplashScreenWnd : public wxFrame
{
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    // Shows the window centred on the primary display's work area and paints it at once.
    CInitSplashScreenWnd(wxWindow* parent, int bitmapId);

    void setText(const wxString& text);
    const wxString& text() const { return m_strText; }
    // Hides the window and destroys it.
    bool DestroyWindow();

private:
    void onPaint(wxPaintEvent& event);

    wxBitmap m_bitmap;
    int m_nWidth = kWidth;
    int m_nHeight = kHeight;
    wxString m_strText = _("Initializing ...");
};

// The splash picture (own artwork, drawn rather than loaded).
wxBitmap makeSplashBitmap(int bitmapId);
