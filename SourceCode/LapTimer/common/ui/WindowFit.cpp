#include "WindowFit.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>

void growToFitSizer(wxWindow& top)
{
    wxSizer* sizer = top.GetSizer();
    if (!sizer)
        return;
    top.InvalidateBestSize();
    const wxSize need = sizer->ComputeFittingWindowSize(&top);
    top.SetMinSize(need);
    const wxSize now = top.GetSize();
    if (need.x > now.x || need.y > now.y)
        top.SetSize(wxSize(std::max(need.x, now.x), std::max(need.y, now.y)));
    top.Layout();
}
