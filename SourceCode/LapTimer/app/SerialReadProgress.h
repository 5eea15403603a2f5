#pragma once
// The progress of every serial operation the frame starts: the code selects the status text
// (the string table's text formatted with the report's values), which goes with the percent
// to the shared progress bar and status text.

#include "LogDownloader.h"

#include "Platform/mfc/CString.h"

// The status text of a code 101 to 114; false for any other code.
bool serialProgressText(const LogDownloadProgress_S& report, CString& text);
// Shows the report; false (and nothing shown) for an unknown code.
bool serialReadProgressCallback(const LogDownloadProgress_S& report);
