#pragma once
// The beacon page's pictures by resource number, drawn by the program itself: 849 a gate tool
// not in use and 853 the one in use, 723 the Drag View tool, 850 and 851 an unchecked and a
// checked option.

#include <wx/bitmap.h>

// An invalid bitmap for an unknown number.
wxBitmap beaconPagePicture(int resourceId, int size = 16);
