/*
 * Turns picture numbers into small bitmaps that are painted with vector shapes instead of being
 * loaded. browserBitmap picks a painter by number and hands it to drawnBitmap as a lambda, which
 * receives the graphics context and a scale. The single icons are laid out on a grid of 16 x 16
 * units and multiply each coordinate by that scale, while the tree strip works in plain pixels.
 * makeTreeImageList asks for the strip and cuts it into its eight images, so the index in
 * paintTreeImage's switch is also the index in the image list.
 */
#include "BrowserBitmaps.h"

#include <wx/graphics.h>
#include <wx/imaglist.h>

#include <cmath>

namespace
{
// Walks ten points, 36 degrees apart, that alternate between the outer radius and 0.45 of it. The
// y axis points down, so the start angle of -90 degrees puts the first tip at the top. With r = 7,
// point 0 lies 7 units above the centre and point 1 lies 3.15 units out at -54 degrees.
wxGraphicsPath star(wxGraphicsContext& gc, double cx, double cy, double r)
{
    wxGraphicsPath p = gc.CreatePath();
    for (int i = 0; i < 10; ++i)
    {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double rr = i % 2 ? r * 0.45 : r;
        if (i == 0)
            p.MoveToPoint(cx + rr * std::cos(a), cy + rr * std::sin(a));
        else
            p.AddLineToPoint(cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    p.CloseSubpath();
    return p;
}

void paintStar(wxGraphicsContext& gc, double s, bool filled)
{
    // The centre sits half a unit low because a five-pointed star reaches further up than down:
    // the tip is at 1.5 and the lower points at about 14.2, which leaves similar margins.
    wxGraphicsPath p = star(gc, 8 * s, 8.5 * s, 7 * s);
    // The outline never gets thinner than one unit, so it stays visible at scales below 1.
    gc.SetPen(wxPen(wxColour(230, 170, 0), std::max(1.0, s)));
    gc.SetBrush(filled ? wxBrush(wxColour(255, 200, 0)) : *wxTRANSPARENT_BRUSH);
    gc.DrawPath(p);
}

void paintArrowUp(wxGraphicsContext& gc, double s, const wxColour& colour)
{
    // Goes clockwise from the tip: a head 12 units wide down to y = 8, then a shaft 4 units wide
    // down to y = 14.
    wxGraphicsPath p = gc.CreatePath();
    p.MoveToPoint(8 * s, 2 * s);
    p.AddLineToPoint(14 * s, 8 * s);
    p.AddLineToPoint(10 * s, 8 * s);
    p.AddLineToPoint(10 * s, 14 * s);
    p.AddLineToPoint(6 * s, 14 * s);
    p.AddLineToPoint(6 * s, 8 * s);
    p.AddLineToPoint(2 * s, 8 * s);
    p.CloseSubpath();
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    gc.DrawPath(p);
}

// One tree image at x offset `x0`.
void paintTreeImage(wxGraphicsContext& gc, int index, double x0)
{
    // The saved state confines the shift, pen and brush to this image. Without the matching
    // PopState the offsets would add up from one image to the next.
    gc.PushState();
    gc.Translate(x0, 0);
    const wxColour ink(40, 60, 110);
    gc.SetPen(wxPen(ink, 1.5));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    switch (index)
    {
    case 0: // circuit outline
        gc.DrawRoundedRectangle(2, 4, 12, 8, 4);
        break;
    case 1: { // flag
        gc.StrokeLine(4, 2, 4, 14);
        gc.SetBrush(wxBrush(wxColour(200, 40, 40)));
        gc.SetPen(*wxTRANSPARENT_PEN);
        // The pole is 1.5 wide around x = 4 and so ends at 4.75; starting the cloth at 4.5 leaves
        // no gap between them.
        gc.DrawRectangle(4.5, 2, 8, 5);
        break;
    }
    case 2: // double arrow
        gc.StrokeLine(2, 8, 14, 8);
        gc.StrokeLine(10, 5, 14, 8);
        gc.StrokeLine(10, 11, 14, 8);
        gc.StrokeLine(6, 5, 10, 8);
        gc.StrokeLine(6, 11, 10, 8);
        break;
    case 3: // flag on an axis
        gc.StrokeLine(2, 14, 14, 14);
        gc.StrokeLine(4, 2, 4, 14);
        gc.SetBrush(wxBrush(wxColour(40, 140, 60)));
        gc.SetPen(*wxTRANSPARENT_PEN);
        gc.DrawRectangle(4.5, 2, 7, 4);
        break;
    case 4: // star
        paintStar(gc, 1.0, true);
        break;
    case 6: // device
        gc.SetBrush(wxBrush(wxColour(70, 70, 70)));
        gc.DrawRoundedRectangle(4, 1.5, 8, 13, 2);
        gc.SetBrush(wxBrush(wxColour(120, 200, 255)));
        gc.DrawRectangle(5.5, 3.5, 5, 5);
        break;
    case 7: { // winding road
        wxGraphicsPath p = gc.CreatePath();
        p.MoveToPoint(3, 15);
        p.AddCurveToPoint(14, 11, 2, 6, 12, 1);
        gc.SetPen(wxPen(ink, 2.5));
        gc.StrokePath(p);
        break;
    }
    // The blank image still takes up its 16 pixels in the strip, so the road keeps index 7.
    default: // 5 blank
        break;
    }
    gc.PopState();
}
} // namespace

wxBitmap browserBitmap(int resourceId, int size)
{
    switch (resourceId)
    {
    case 604:
        // The strip is 128 x 16 whatever size was asked for, because makeTreeImageList cuts it at
        // fixed 16 pixel steps.
        return drawnBitmap(16 * 8, 16, [](wxGraphicsContext& gc, double) {
            for (int i = 0; i < 8; ++i)
                paintTreeImage(gc, i, i * 16.0);
        });
    case 734: // search glass
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            gc.SetPen(wxPen(wxColour(60, 60, 60), 2 * s));
            gc.SetBrush(*wxTRANSPARENT_BRUSH);
            gc.DrawEllipse(2 * s, 2 * s, 8 * s, 8 * s);
            // The handle starts at the rim: the circle has centre (6, 6) and radius 4, so its
            // lower right edge is near (8.8, 8.8).
            gc.StrokeLine(9 * s, 9 * s, 14 * s, 14 * s);
        });
    case 735:
    case 736:
        return drawnBitmap(size, size, [resourceId](wxGraphicsContext& gc, double s) {
            paintStar(gc, s, resourceId == 735);
        });
    case 845: // rotation: a circular arrow
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            wxGraphicsPath p = gc.CreatePath();
            // The arc runs clockwise from about 17 to 326 degrees and leaves a gap on the right,
            // where the two strokes meeting at (13, 8) form the arrow head.
            p.AddArc(8 * s, 8 * s, 5 * s, 0.3, 2 * M_PI - 0.6, true);
            gc.SetPen(wxPen(wxColour(40, 40, 40), 1.8 * s));
            gc.StrokePath(p);
            gc.StrokeLine(13 * s, 4 * s, 13 * s, 8 * s);
            gc.StrokeLine(13 * s, 8 * s, 9.5 * s, 7 * s);
        });
    case 859: // uploaded: a green check
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            gc.SetPen(wxPen(wxColour(40, 170, 60), 2.5 * s));
            gc.StrokeLine(3 * s, 8 * s, 7 * s, 12 * s);
            gc.StrokeLine(7 * s, 12 * s, 13 * s, 4 * s);
        });
    case 860: // not uploaded yet: a blue arrow up
        return drawnBitmap(
            size, size, [](wxGraphicsContext& gc, double s) { paintArrowUp(gc, s, wxColour(40, 110, 220)); });
    case 861: // cannot be uploaded: a grey arrow, struck through
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            paintArrowUp(gc, s, wxColour(150, 150, 150));
            // paintArrowUp leaves a transparent pen behind, so the strike needs its own pen, set
            // after the arrow is painted.
            gc.SetPen(wxPen(wxColour(200, 40, 40), 1.8 * s));
            gc.StrokeLine(2 * s, 14 * s, 14 * s, 2 * s);
        });
    case 874: // news: an envelope
        return drawnBitmap(size, size, [](wxGraphicsContext& gc, double s) {
            gc.SetPen(wxPen(wxColour(230, 230, 230), 1.2 * s));
            gc.SetBrush(wxBrush(wxColour(220, 60, 40)));
            gc.DrawRectangle(1.5 * s, 4 * s, 13 * s, 9 * s);
            gc.StrokeLine(1.5 * s, 4 * s, 8 * s, 9 * s);
            gc.StrokeLine(14.5 * s, 4 * s, 8 * s, 9 * s);
        });
    default:
        return wxBitmap();
    }
}

// The list is allocated here and not kept, so the caller takes it over. Image i is the square that
// starts at x = 16 * i, for example 48 for image 3.
wxImageList* makeTreeImageList()
{
    auto* list = new wxImageList(16, 16, true, 8);
    const wxBitmap strip = browserBitmap(604);
    for (int i = 0; i < 8; ++i)
        list->Add(strip.GetSubBitmap(wxRect(i * 16, 0, 16, 16)));
    return list;
}
