#pragma once
// The files the catalogue download leaves per track, named after the row's sName and mapId.
// An sName comes from outside, so it is joined to a folder only when it is a plain file name;
// any other name has no file.

#include "Platform/mfc/CString.h"

// <data>/maps/bcnx/<sName>_<mapId>.bcnx; empty when sName is not plain.
CString catalogueBcnxPath(const CString& dataFolder, const CString& sName, int mapId);
// <data>/maps/png/<sName>_<mapId>.png; empty when sName is not plain.
CString cataloguePngPath(const CString& dataFolder, const CString& sName, int mapId);
