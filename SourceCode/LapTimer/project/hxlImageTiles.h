#pragma once
// The pictures of an older project's "image" folder, cut into a pyramid of 240-pixel JPEG
// tiles with a thumbnail and an index file under "imagegrid" \ <picture file name>.

#include "Platform/mfc/CString.h"

class hxlImageCodec_V;

// The picture format id of a file extension (without the dot, any case); 0 for no picture.
int imageFormatFromExtension(const CString& extension);

// Rebuilds <project>/imagegrid from <project>/image through the codec. True when every picture
// of the folder was tiled; a picture the codec cannot read is skipped with a debug-log line.
bool tileProjectImages(const CString& projectFolder, hxlImageCodec_V& codec);
