#pragma once
// What the screen shows now in one rectangle of it, as a screenshot takes it.

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

// Copies area (screen coordinates) into out, which has area's size; false when the screen could
// not be read.
bool copyScreenArea(const wxRect& area, wxBitmap& out);
