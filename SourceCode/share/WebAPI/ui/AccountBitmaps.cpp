/*
 * Draws the account pictures with vector calls instead of loading them from image data.
 * accountBitmap maps a resource number to one of the drawing functions, and each of them hands
 * drawnBitmap a size and a callback that paints in pixel coordinates of that size. Nothing is
 * cached here, so each call draws its picture anew.
 */
#include "AccountBitmaps.h"

#include "DrawnBitmap.h"

#include <wx/graphics.h>

namespace
{
// The outline and the lower band are derived from the shell colour (ChangeLightness: below 100 is
// darker, above is lighter), so a new variant needs just one colour.
wxBitmap helmet(const wxColour& shell)
{
    return drawnBitmap(165, 165, [shell](wxGraphicsContext& gc, double) {
        gc.SetPen(wxPen(shell.ChangeLightness(60), 4));
        gc.SetBrush(wxBrush(shell));
        wxGraphicsPath p = gc.CreatePath();
        p.MoveToPoint(32, 120);
        // Each arc call also draws the straight line from the current point to where its curve
        // starts, so the shell's sides need no lines of their own up to there.
        p.AddArcToPoint(30, 40, 90, 38, 58);
        p.AddArcToPoint(140, 38, 138, 100, 50);
        p.AddLineToPoint(138, 120);
        p.CloseSubpath();
        gc.DrawPath(p);
        // The visor.
        gc.SetBrush(wxBrush(wxColour(40, 40, 48)));
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.DrawRoundedRectangle(70, 68, 66, 30, 10);
        gc.SetBrush(wxBrush(shell.ChangeLightness(140)));
        gc.DrawRectangle(36, 106, 98, 8);
    });
}

wxBitmap logoutIcon()
{
    return drawnBitmap(24, 24, [](wxGraphicsContext& gc, double) {
        gc.SetPen(wxPen(wxColour(90, 90, 90), 2));
        gc.SetBrush(wxBrush(wxColour(200, 170, 120)));
        gc.DrawRectangle(3, 2, 11, 20);
        gc.SetPen(wxPen(wxColour(200, 40, 40), 2));
        // The shaft starts inside the door, which spans x 3 to 14, and leaves it to the right.
        // Both strokes of the head end at the shaft's tip (21, 12).
        gc.StrokeLine(10, 12, 21, 12);
        gc.StrokeLine(17, 8, 21, 12);
        gc.StrokeLine(17, 16, 21, 12);
    });
}

wxBitmap banner()
{
    return drawnBitmap(632, 222, [](wxGraphicsContext& gc, double) {
        const wxColour panels[] = {wxColour(38, 92, 160), wxColour(46, 130, 86), wxColour(196, 110, 30),
                                   wxColour(120, 60, 150)};
        gc.SetPen(*wxTRANSPARENT_PEN);
        for (int i = 0; i < 4; ++i)
        {
            // Panels are 150 wide and 157 apart, which leaves gaps of 7: they start at 4, 161, 318
            // and 475, and the last ends at 625 of 632.
            const double x = 4 + i * 157;
            gc.SetBrush(wxBrush(panels[i]));
            gc.DrawRoundedRectangle(x, 4, 150, 214, 12);
            gc.SetBrush(wxBrush(panels[i].ChangeLightness(150)));
            switch (i)
            {
            case 0: // the lap timer
                gc.DrawRoundedRectangle(x + 45, 50, 60, 100, 10);
                break;
            case 1: // the download: an arrow
                gc.DrawRectangle(x + 65, 50, 20, 60);
                gc.DrawEllipse(x + 45, 110, 60, 30);
                break;
            case 2: // the analysis: bars
                // Top and height change by the same 25, so the bars share a base line at 170: the
                // first runs from 150 for 20, the last from 75 for 95.
                for (int b = 0; b < 4; ++b)
                    gc.DrawRectangle(x + 30 + b * 25, 150 - b * 25, 18, 20 + b * 25);
                break;
            default: // the devices
                gc.DrawRoundedRectangle(x + 20, 60, 70, 50, 6);
                gc.DrawRoundedRectangle(x + 95, 70, 35, 60, 6);
                break;
            }
        }
    });
}
} // namespace

wxBitmap accountBitmap(int resourceId)
{
    switch (resourceId)
    {
    case 796:
        return logoutIcon();
    case 872:
        return helmet(wxColour(200, 40, 180));
    case 873:
        return helmet(wxColour(40, 90, 210));
    case 875:
        return banner();
    default:
        return wxBitmap();
    }
}
