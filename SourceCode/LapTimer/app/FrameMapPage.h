#pragma once
// The frame's "Export tracks as HTML page..." without its window: every sport track's line and
// the photo manager's photos through the project commands' HTML export.

#include "ProjectServices.h"

#include "Platform/mfc/CString.h"

// The page goes to path, its files folder ("<title>.files") beside it, through the export of the
// frame's project services. A failure is told to the user; false then.
bool runTracksHtmlExport(const ProjectServices_S& project, const CString& path);
