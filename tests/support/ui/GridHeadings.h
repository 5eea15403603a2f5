#pragma once
// Whether a grid shows a column's heading whole: the heading's text in the grid's label font,
// measured on the label window, against the column's width; and whether its columns end inside it
// and show the values of the first row whole. Independent of how the windows size their columns.

#include <wx/dcclient.h>
#include <wx/grid.h>

#include <algorithm>
#include <string>
#include <vector>

namespace testenv
{
// The lines a heading takes in `width` pixels when it breaks after spaces and hyphens only;
// 0 when one of its words alone is wider.
inline int headingLines(wxDC& dc, const wxString& heading, int width)
{
    std::vector<wxString> words;
    wxString word;
    for (wxUniChar c : heading)
    {
        word += c;
        if (c == ' ' || c == '-')
        {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    int lines = 0;
    wxString line;
    for (const wxString& w : words)
    {
        if (!line.empty() && dc.GetTextExtent((line + w).Strip(wxString::trailing)).x <= width)
        {
            line += w;
            continue;
        }
        if (dc.GetTextExtent(wxString(w).Strip(wxString::trailing)).x > width)
            return 0;
        line = w;
        ++lines;
    }
    return lines;
}

// "column n: 'heading' needs w, has v" for every shown column whose heading does not show whole
// in its column (less the renderer's two-pixel margins): on one line, or broken after spaces and
// hyphens into the lines the header is tall enough for.
inline std::vector<std::string> cutHeadings(wxGrid& grid)
{
    std::vector<std::string> cut;
    wxClientDC dc(grid.GetGridColLabelWindow());
    dc.SetFont(grid.GetLabelFont());
    const int linesHeld = std::max(1, (grid.GetColLabelSize() - 4) / dc.GetCharHeight());
    for (int c = 0; c < grid.GetNumberCols(); ++c)
    {
        const wxString heading = grid.GetColLabelValue(c);
        if (heading.empty() || !grid.IsColShown(c))
            continue;
        wxCoord width = 0, height = 0;
        dc.GetMultiLineTextExtent(heading, &width, &height);
        if (width + 4 <= grid.GetColSize(c))
            continue;
        const int lines = headingLines(dc, heading, grid.GetColSize(c) - 4);
        if (lines == 0 || lines > linesHeld)
            cut.push_back("column " + std::to_string(c) + ": '" + heading.utf8_string() + "' needs " +
                          std::to_string(width + 4) + ", has " + std::to_string(grid.GetColSize(c)));
    }
    return cut;
}

// "the columns end at x of w" when the shown columns reach past the grid's client width.
inline std::vector<std::string> columnsPastTheEdge(wxGrid& grid)
{
    int right = grid.GetRowLabelSize();
    for (int c = 0; c < grid.GetNumberCols(); ++c)
        if (grid.IsColShown(c))
            right += grid.GetColSize(c);
    if (right <= grid.GetClientSize().x)
        return {};
    return {"the columns end at " + std::to_string(right) + " of " + std::to_string(grid.GetClientSize().x)};
}

// "'value' needs w, has v" for each of the columns whose value in the first row is wider than the
// column (less the renderer's margins), in the cell's font.
inline std::vector<std::string> cutValues(wxGrid& grid, const std::vector<int>& cols)
{
    std::vector<std::string> cut;
    if (grid.GetNumberRows() == 0)
        return cut;
    wxClientDC dc(grid.GetGridWindow());
    for (int c : cols)
    {
        if (c < 0 || c >= grid.GetNumberCols())
            continue;
        const wxString value = grid.GetTable()->GetValue(0, c);
        dc.SetFont(grid.GetCellFont(0, c));
        const int needs = dc.GetTextExtent(value).x + 4;
        if (needs > grid.GetColSize(c))
            cut.push_back("'" + value.utf8_string() + "' needs " + std::to_string(needs) + ", has " +
                          std::to_string(grid.GetColSize(c)));
    }
    return cut;
}
} // namespace testenv
