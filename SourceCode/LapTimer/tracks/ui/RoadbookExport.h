#pragma once
// "Export Roadbook" of the beacon page: asks where to save the session's printable roadbook
// page, writes it and opens it in the user's browser. A page that cannot be written is
// reported and nothing is opened.

#include "SessList.h"

#include "Platform/mfc/CString.h"

#include <functional>

class wxWindow;

// The save-file dialog for the page, proposing `proposedName`; true and the path on OK.
bool chooseRoadbookHtmlPath(wxWindow* parent, const CString& proposedName, CString& path);

using RoadbookPathChooser_F = std::function<bool(const CString& proposedName, CString& path)>;
// Does nothing without a session; true when the page was written (and handed to the browser).
bool exportRoadbookHtml(const SessList_S* session, const RoadbookPathChooser_F& choosePath);
