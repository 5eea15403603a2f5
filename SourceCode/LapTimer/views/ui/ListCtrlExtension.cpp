/*
 * Answers colour queries by column alone, whatever the row; column 0 and those past 3 take the
 * white default.
 */
#include "ListCtrlExtension.h"

wxColour CListCtrlExtension::rowBackground(long) const
{
    return wxColour(0, 0, 0);
}

wxColour CListCtrlExtension::cellTextColour(long, long column) const
{
    switch (column)
    {
    case 1:
        return wxColour(131, 247, 69);
    case 2:
        return wxColour(0, 180, 235);
    case 3:
        return wxColour(251, 51, 219);
    default:
        return wxColour(255, 255, 255);
    }
}
