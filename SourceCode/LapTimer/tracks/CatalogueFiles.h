#pragma once
// The files the catalogue download leaves per track, named after the row's sName and mapId.
// An sName comes from outside, so it is joined to a folder only when it is a plain file name;
// any other name has no file.

#include "Platform/mfc/CString.h"

// <data>/maps/bcnx/<sName>_<mapId>.bcnx; empty when sName is not plain.
CString catalogueBcnxPath(const CString& dataFolder, const CString& sName, int mapId);
// <data>/maps/png/<sName>_<mapId>.png; empty when sName is not plain.
CString cataloguePngPath(const CString& dataFolder, const CString& sName, int mapId);

struct PictureSize_S
{
    int width = 0;
    int height = 0;
};
// The size a catalogue picture is shown at in the track-map chooser: its larger side made
// `side` pixels, the other scaled alike and truncated. A picture with no pixels (none loaded)
// has no size, rather than one divided by zero.
PictureSize_S scaledPictureSize(int width, int height, int side = 300);
