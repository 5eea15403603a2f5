#pragma once
// The files of the screen captures: their names (the workspace, the UTC time's digits run
// together, ".bmp"), written as uncompressed 24-bit BMP without ever replacing a file that is
// there, and the colour-inverted variant.

#include "Platform/mfc/CString.h"

#include <cstdint>
#include <ctime>
#include <vector>

// A captured window: rows from the top, three bytes a pixel in red, green, blue order.
struct CapturedImage_S
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// "<workspace>/<year><month><day><hour><minute><second>.bmp", each number without leading zeros.
CString captureFileName(const CString& workspace, std::time_t utc);
// Writes the image to `wantedPath`, or to "<name>_2.bmp", "_3", ... when that name is taken
// (the unpadded digits of two times can be the same). Returns the path written; empty when no
// file could be created or written whole (nothing is left then), with the errno in *err (0 for an
// image without pixels).
CString writeNewCaptureBmp(const CString& wantedPath, const CapturedImage_S& image, int* err = nullptr);
// Replaces every colour byte of a 24-bit BMP by its complement; the file is replaced whole or
// stays as it was. False when the file is not such a BMP or cannot be rewritten (the errno of a
// failed write in *err).
bool invertBmpFile(const CString& path, int* err = nullptr);
