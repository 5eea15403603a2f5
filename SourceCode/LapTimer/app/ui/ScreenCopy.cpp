#include "ScreenCopy.h"

#include <cairo.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>

bool copyScreenArea(const wxRect& area, wxBitmap& out)
{
    wxScreenDC screen;
    // The toolkit keeps one drawing surface for the whole screen for the program's life, and the
    // drawing library keeps what it read from it last as the screen's content, since it drew
    // nothing there itself: without being told, a second copy shows the first one's screen.
    if (wxGraphicsContext* context = screen.GetGraphicsContext())
    {
        if (auto* drawing = static_cast<cairo_t*>(context->GetNativeContext()))
        {
            cairo_surface_t* surface = cairo_get_target(drawing);
            cairo_surface_flush(surface);
            cairo_surface_mark_dirty(surface);
        }
    }
    wxMemoryDC memory(out);
    const bool copied = memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    memory.SelectObject(wxNullBitmap);
    return copied;
}
