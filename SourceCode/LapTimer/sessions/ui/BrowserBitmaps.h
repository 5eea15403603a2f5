#pragma once
// The session browser's pictures by resource number, drawn by the program itself: 604 the tree's
// eight 16 x 16 images in one strip, 734 the search glass, 735 and 736 the marked and unmarked
// star, 845 the rotation button, 859 to 861 the upload states, 874 the news icon.

#include "DrawnBitmap.h"

#include <wx/bitmap.h>

class wxImageList;

// An invalid bitmap for an unknown number; `size` is the height (the tree strip is 8 wide).
wxBitmap browserBitmap(int resourceId, int size = 16);
// The tree's image list from strip 604 (images 0 to 7).
wxImageList* makeTreeImageList();
