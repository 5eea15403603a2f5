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

namespace
{
int widthUnderCap(const ColumnFit_S& c, int cap)
{
    return std::max(c.least, std::min(c.wanted, cap));
}

int totalUnderCap(const std::vector<ColumnFit_S>& columns, int cap)
{
    int total = 0;
    for (const ColumnFit_S& c : columns)
        total += widthUnderCap(c, cap);
    return total;
}
} // namespace

std::vector<int> fitColumnWidths(const std::vector<ColumnFit_S>& columns, int room)
{
    int widest = 0;
    for (const ColumnFit_S& c : columns)
        widest = std::max(widest, c.wanted);
    // The largest common cap that fits: the total under a cap grows with the cap.
    int low = 0;
    int high = widest;
    while (low < high)
    {
        const int mid = low + (high - low + 1) / 2;
        if (totalUnderCap(columns, mid) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    std::vector<int> widths;
    widths.reserve(columns.size());
    for (const ColumnFit_S& c : columns)
        widths.push_back(widthUnderCap(c, low));
    // What the cap leaves over goes a pixel each to the columns it narrowed, so they end flush.
    int spare = room - totalUnderCap(columns, low);
    for (size_t i = 0; i < columns.size() && spare > 0 && low < widest; ++i)
    {
        if (widths[i] == low && columns[i].wanted > low)
        {
            ++widths[i];
            --spare;
        }
    }
    return widths;
}
