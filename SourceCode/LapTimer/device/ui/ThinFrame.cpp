/*
 * Draws a one-pixel border around a single child window and keeps that child fitted inside it. The
 * size and focus handlers look the child up through page() each time, so the frame stores no
 * pointer and copes with having no child yet. A resize refits the child and then repaints the
 * border.
 */
#include "ThinFrame.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

CThinFrame::CThinFrame(wxWindow* parent, int id)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE));
    // Tab passes through to the page's controls: a frame that took the keyboard itself would
    // hand it to the page's first control on every Tab, and the rest could never be reached.
    SetCanFocus(false);
    Bind(wxEVT_SIZE, &CThinFrame::onSize, this);
    Bind(wxEVT_PAINT, &CThinFrame::onPaint, this);
    Bind(wxEVT_SET_FOCUS, &CThinFrame::onFocus, this);
}

CThinFrame* CThinFrame::make(wxWindow* parent)
{
    return parent ? new CThinFrame(parent, wxID_ANY) : nullptr;
}

wxWindow* CThinFrame::page() const
{
    const wxWindowList& children = GetChildren();
    return children.empty() ? nullptr : children.front();
}

wxSize CThinFrame::DoGetBestSize() const
{
    const wxWindow* child = page();
    if (!child)
        return wxWindow::DoGetBestSize();
    // A page that wants 200 x 100 makes the frame ask for 204 x 104.
    return child->GetBestSize() + wxSize(2 * kInset, 2 * kInset);
}

void CThinFrame::onSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    // A frame 3 pixels wide leaves 3 - 4 = -1, which wxWidgets would take as a default size, so
    // the result is held at 0.
    if (wxWindow* child = page(); child && size.x > 0 && size.y > 0)
        child->SetSize(kInset, kInset, std::max(0, size.x - 2 * kInset), std::max(0, size.y - 2 * kInset));
    Refresh();
}

void CThinFrame::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void CThinFrame::onFocus(wxFocusEvent& event)
{
    if (wxWindow* child = page())
        child->SetFocus();
    else
        event.Skip();
}
