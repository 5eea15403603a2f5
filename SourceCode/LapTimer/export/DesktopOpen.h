#pragma once
// The file the desktop's viewer opens for the Google Earth view; the opening itself is
// guiServices().openFile.

#include "Platform/mfc/CString.h"

#include <atomic>

// The Google Earth view's worker body: writes session `sessionId` without point placemarks to
// t.kml in a fresh temporary folder and returns its path; progress ends at 100 when the file is
// there and at -1 when there is no session or nothing was written (empty path then).
CString writeSessionKmlForViewer(int sessionId, std::atomic<int>* progress);
