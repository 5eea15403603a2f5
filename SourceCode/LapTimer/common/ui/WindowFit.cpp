#include "WindowFit.h"

#include <wx/arrstr.h>
#include <wx/sizer.h>
#include <wx/string.h>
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

wxString wrapToWidth(const wxWindow& window, const wxString& text, int width)
{
    wxString out;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t p = 0; p < paragraphs.size(); ++p)
    {
        if (p > 0)
            out += '\n';
        wxString line;
        for (const wxUniChar c : paragraphs[p])
        {
            line += c;
            // Past the width: the line ends after its last space, or before its last character
            // (what is carried over may still be too wide: a long word after the space).
            while (line.length() >= 2 && window.GetTextExtent(line).x > width)
            {
                const int space = line.Find(' ', true);
                const size_t cut = space > 0 && static_cast<size_t>(space) + 1 < line.length()
                                       ? static_cast<size_t>(space) + 1
                                       : line.length() - 1;
                wxString head = line.Left(cut);
                head.Trim(true);
                out += head + '\n';
                line = line.Mid(cut);
            }
        }
        out += line;
    }
    return out;
}
