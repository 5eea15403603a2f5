#pragma once
// Quarter turns of a JPEG file without decoding it: the compressed blocks are rearranged, so
// the picture loses nothing and its markers (tags included) come along.

#include "Platform/mfc/CString.h"

// Writes `from` turned a quarter clockwise (or counter-clockwise) to `to`. A picture whose
// sides are not whole blocks loses the partial edge blocks a lossless turn cannot move.
bool turnJpegFile(const CString& from, const CString& to, bool clockwise);
