#pragma once
// Whether a grid shows a column's heading whole: the heading's text in the grid's label font,
// measured on the label window, against the column's width. Independent of how the windows size
// their columns.

#include <wx/dcclient.h>
#include <wx/grid.h>

#include <string>
#include <vector>

namespace testenv
{
// "column n: 'heading' needs w, has v" for every shown column whose heading is wider than the
// column (less the renderer's two-pixel margins).
inline std::vector<std::string> cutHeadings(wxGrid& grid)
{
    std::vector<std::string> cut;
    wxClientDC dc(grid.GetGridColLabelWindow());
    dc.SetFont(grid.GetLabelFont());
    for (int c = 0; c < grid.GetNumberCols(); ++c)
    {
        const wxString heading = grid.GetColLabelValue(c);
        if (heading.empty() || !grid.IsColShown(c))
            continue;
        wxCoord width = 0, height = 0;
        dc.GetMultiLineTextExtent(heading, &width, &height);
        if (width + 4 > grid.GetColSize(c))
            cut.push_back("column " + std::to_string(c) + ": '" + heading.utf8_string() + "' needs " +
                          std::to_string(width + 4) + ", has " + std::to_string(grid.GetColSize(c)));
    }
    return cut;
}
} // namespace testenv
