#pragma once
// Column widths that show every heading whole, whatever the language: a column is as wide as
// the least width its window gives it, or as its heading needs, whichever is more.

class wxGrid;
class wxString;
class wxWindow;

// Pixels the heading takes in the grid's label font, with the label's margins and border.
int gridHeadingWidth(wxGrid& grid, int col);
// Sets the column to max(leastWidth, gridHeadingWidth); call after its heading is set.
void setGridColumnWidth(wxGrid& grid, int col, int leastWidth);
// The same for every column of the grid, each with its present width as the least.
void widenGridColumnsToHeadings(wxGrid& grid);
