#pragma once
// The frame's "Export tracks as HTML page..." without its window: every sport track's line and
// the photo manager's photos through the project commands' HTML export.

#include "Platform/mfc/CString.h"

// The page goes to path, its files folder ("<title>.files") beside it. A failure is told to the
// user; false then.
bool runTracksHtmlExport(const CString& path);
