/*
 * Draws the start-up picture in memory and shows it in a borderless window that stays on top, with
 * an optional line of text near the bottom. The constructor sizes, centres and paints the window
 * before it returns. Later text changes are painted at once too, so they appear even while
 * start-up work keeps the event loop from running.
 */
#include "InitSplashScreenWnd.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/settings.h>

wxBitmap makeSplashBitmap(int)
{
    wxBitmap bitmap(CInitSplashScreenWnd::kWidth, CInitSplashScreenWnd::kHeight, 24);
    wxMemoryDC dc(bitmap);
    const wxRect all(0, 0, CInitSplashScreenWnd::kWidth, CInitSplashScreenWnd::kHeight);
    dc.GradientFillLinear(all, wxColour(18, 24, 38), wxColour(44, 62, 96), wxSOUTH);
    // A chequered band as the finish line.
    const int square = 20;
    // Column number plus row number decides the colour: at x = 40 in row 1, (2 + 1) % 2 is 1, so
    // the square is white.
    for (int x = 0; x < all.width; x += square)
    {
        for (int row = 0; row < 2; ++row)
        {
            dc.SetBrush((x / square + row) % 2 ? *wxWHITE_BRUSH : *wxBLACK_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(x, 380 + row * square, square, square);
        }
    }
    wxFont big(wxFontInfo(64).Bold().Family(wxFONTFAMILY_SWISS));
    dc.SetFont(big);
    dc.SetTextForeground(wxColour(240, 240, 240));
    const wxString name = "Lapmira";
    const wxSize size = dc.GetTextExtent(name);
    dc.DrawText(name, (all.width - size.x) / 2, 220 - size.y / 2);
    // The bitmap is released from the DC before it is handed out, as it must not stay selected
    // while used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

CInitSplashScreenWnd::CInitSplashScreenWnd(wxWindow* parent, int bitmapId)
    : wxFrame(parent, wxID_ANY, _("initizlizing ..."), wxDefaultPosition, wxSize(kWidth, kHeight),
              wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP)
{
    m_bitmap = makeSplashBitmap(bitmapId);
    if (m_bitmap.IsOk())
    {
        m_nWidth = m_bitmap.GetWidth();
        m_nHeight = m_bitmap.GetHeight();
    }
    // wxAutoBufferedPaintDC in onPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetClientSize(m_nWidth, m_nHeight);
    const wxRect work = wxDisplay(0u).GetClientArea();
    Move(work.x + (work.width - m_nWidth) / 2, work.y + (work.height - m_nHeight) / 2);
    Bind(wxEVT_PAINT, &CInitSplashScreenWnd::onPaint, this);
    // A close request is ignored: start-up ends the window itself.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
    });
    Show();
    Update();
}

void CInitSplashScreenWnd::setText(const wxString& text)
{
    if (text == m_strText)
        return;
    m_strText = text;
    if (IsShown())
    {
        Refresh();
        Update();
    }
}

bool CInitSplashScreenWnd::DestroyWindow()
{
    // Destroy() on a top-level window is deferred, so hiding it first makes it vanish at once.
    Hide();
    return Destroy();
}

void CInitSplashScreenWnd::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (m_bitmap.IsOk())
        dc.DrawBitmap(m_bitmap, 0, 0);
    if (m_strText.empty())
        return;
    const wxSize client = GetClientSize();
    // In an 800 x 600 client area the box starts at (16, 524) and measures 768 x 64, leaving 12
    // pixels below it.
    const wxRect box(16, client.y - 76, client.x - 32, 64);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Measured with the font set on the DC above, so the font has to be chosen first.
    const wxString shown = wxControl::Ellipsize(m_strText, dc, wxELLIPSIZE_END, box.width);
    dc.DrawLabel(shown, box, wxALIGN_CENTER);
}
