/*
 * Paints into an image whose alpha starts at zero, so whatever `paint` leaves untouched stays
 * transparent; without a context the whole picture does.
 */
#include "DrawnBitmap.h"

#include <wx/graphics.h>
#include <wx/image.h>

#include <algorithm>
#include <memory>

wxBitmap drawnBitmap(int w, int h, const std::function<void(wxGraphicsContext&, double)>& paint)
{
    wxImage image(w, h);
    image.InitAlpha();
    std::fill(image.GetAlpha(), image.GetAlpha() + w * h, 0);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (gc)
    {
        gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
        paint(*gc, h / 16.0);
    }
    gc.reset(); // the picture reaches the image when the context goes
    return wxBitmap(image);
}
