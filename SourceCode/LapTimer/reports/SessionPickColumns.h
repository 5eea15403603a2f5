#pragma once
// The columns of the session selection dialog: those of the session list's own layout (its
// column order and width options, the drag ones for drag sessions), without the upload
// column, and the text of each cell.

#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <vector>

struct PickColumn_S
{
    int number;    // the session list's column number
    CString title; // empty for the mark column
    int width;     // pixels
};

std::vector<PickColumn_S> sessionPickColumns(bool dragLayout);

// The text of column `number` for a session; the mark column (0) gives "1" for a marked
// session and "0" otherwise. The type column names the race types 0 to 3 by categoryNames, the
// five names of loadCategoryNames.
CString sessionPickCell(const SessList_S& row, int number, const std::vector<CString>& categoryNames);

// The column the session list sorts by (-1 when the layout has none) and its direction.
int sessionPickSortColumn(bool dragLayout, bool& ascending);
