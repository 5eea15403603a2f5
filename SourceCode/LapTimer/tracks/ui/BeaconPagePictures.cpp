/*
 * Draws the small pictures of the beacon page in code, chosen by number. Each known number hands a
 * painting function to drawnBitmap, and paintGate and paintBox hold the shapes that two pictures
 * share. Coordinates are laid out on a 16 by 16 grid and multiplied by the scale s, pen widths
 * included, so the proportions hold at other sizes.
 */
#include "BeaconPagePictures.h"

#include "BrowserBitmaps.h"

#include <wx/graphics.h>

namespace
{
// Two posts and the line between them, the way a gate sits across the track.
void paintGate(wxGraphicsContext& gc, double s, const wxColour& posts, const wxColour& line)
{
    // The line goes first so that the posts cover its ends. At s = 2 it runs from (8, 22) to (24,
    // 10).
    gc.SetPen(wxPen(line, 1.6 * s));
    gc.StrokeLine(4 * s, 11 * s, 12 * s, 5 * s);
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(posts));
    gc.DrawEllipse(1.5 * s, 9 * s, 4.5 * s, 4.5 * s);
    gc.DrawEllipse(10 * s, 2.5 * s, 4.5 * s, 4.5 * s);
}

void paintBox(wxGraphicsContext& gc, double s)
{
    gc.SetPen(wxPen(wxColour(90, 90, 90), 1.2 * s));
    gc.SetBrush(wxBrush(wxColour(255, 255, 255)));
    gc.DrawRoundedRectangle(2 * s, 2 * s, 12 * s, 12 * s, 2 * s);
}
} // namespace

wxBitmap beaconPagePicture(int resourceId, int size)
{
    switch (resourceId)
    {
    case 849:
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            paintGate(gc, s, wxColour(110, 110, 110), wxColour(150, 150, 150));
        });
    case 853: // in use: a lit ground under a gate in colour
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            // The ground must be painted before the gate, or it would hide it.
            gc.SetPen(*wxTRANSPARENT_PEN);
            gc.SetBrush(wxBrush(wxColour(255, 214, 80)));
            gc.DrawRoundedRectangle(0, 0, 16 * s, 16 * s, 3 * s);
            paintGate(gc, s, wxColour(200, 30, 30), wxColour(20, 120, 40));
        });
    case 723: // pan: arrows to the four sides
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            gc.SetPen(wxPen(wxColour(40, 70, 140), 1.5 * s));
            gc.StrokeLine(8 * s, 1.5 * s, 8 * s, 14.5 * s);
            gc.StrokeLine(1.5 * s, 8 * s, 14.5 * s, 8 * s);
            // A row holds three points of one arrow head, the tip in the middle: the first goes
            // (5.5, 4), (8, 1.5), (10.5, 4), and its tip meets the upper end of the upright line.
            const double tips[4][6] = {{5.5, 4, 8, 1.5, 10.5, 4},
                                       {5.5, 12, 8, 14.5, 10.5, 12},
                                       {4, 5.5, 1.5, 8, 4, 10.5},
                                       {12, 5.5, 14.5, 8, 12, 10.5}};
            for (const auto& t : tips)
            {
                gc.StrokeLine(t[0] * s, t[1] * s, t[2] * s, t[3] * s);
                gc.StrokeLine(t[2] * s, t[3] * s, t[4] * s, t[5] * s);
            }
        });
    case 850:
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) { paintBox(gc, s); });
    case 851:
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            paintBox(gc, s);
            gc.SetPen(wxPen(wxColour(20, 130, 50), 2.2 * s));
            gc.StrokeLine(4.5 * s, 8 * s, 7 * s, 11 * s);
            gc.StrokeLine(7 * s, 11 * s, 11.5 * s, 4.5 * s);
        });
    default:
        return wxBitmap();
    }
}
