#pragma once
// The account windows' pictures by resource number, drawn by the program itself: 796 the
// log-out icon (24 x 24, a door with an arrow), 872 and 873 the default account picture (a
// helmet, 165 x 165, magenta for gender 0 and blue for any other), 875 the login banner
// (632 x 222, four panels: the lap timer, the download, the analysis, the devices).

#include <wx/bitmap.h>

// An invalid bitmap for an unknown number.
wxBitmap accountBitmap(int resourceId);
