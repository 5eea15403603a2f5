#include "HeadingWidth.h"

#include <wx/dcclient.h>
#include <wx/grid.h>

#include <algorithm>

namespace
{
// The label renderer leaves a few pixels on each side and draws a border line: without them
// a heading that just fits loses its first and last letters.
constexpr int kLabelMargin = 8;
} // namespace

int gridHeadingWidth(wxGrid& grid, int col)
{
    const wxString heading = grid.GetColLabelValue(col);
    if (heading.empty())
        return 0;
    wxClientDC dc(grid.GetGridColLabelWindow());
    dc.SetFont(grid.GetLabelFont());
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetMultiLineTextExtent(heading, &width, &height);
    return width + 2 * kLabelMargin;
}

void setGridColumnWidth(wxGrid& grid, int col, int leastWidth)
{
    grid.SetColSize(col, std::max(leastWidth, gridHeadingWidth(grid, col)));
}

void widenGridColumnsToHeadings(wxGrid& grid)
{
    for (int c = 0; c < grid.GetNumberCols(); ++c)
        if (grid.IsColShown(c))
            setGridColumnWidth(grid, c, grid.GetColSize(c));
}
