#pragma once
// Opening an exported file in the desktop's program for it (xdg-open, started with an argument
// vector, never through a shell), behind an opener that tests replace.

#include "Platform/mfc/CString.h"

#include <atomic>
#include <functional>

// True when the opener was started.
bool openWithDesktop(const CString& path);
// An empty function restores xdg-open.
void setDesktopOpener(std::function<bool(const CString&)> opener);

// The Google Earth view's worker body: writes session `sessionId` without point placemarks to
// t.kml in a fresh temporary folder and returns its path; progress ends at 100 when the file is
// there and at -1 when there is no session or nothing was written (empty path then).
CString writeSessionKmlForViewer(int sessionId, std::atomic<int>* progress);
