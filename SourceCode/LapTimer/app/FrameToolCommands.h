#pragma once
// What the frame's device, account and view commands decide without a window: the firmware
// version a drive lap timer names in its CONFIG/Device.sys; the address of the web service's
// terms page is the web client's (TermsPage.h). The commands themselves are the controllers'
// (CDeviceImportController, CWebAccountController).

#include "TermsPage.h"

#include "Platform/mfc/CString.h"

#include <vector>

// The line key of the firmware version for a drive lap timer's type (1 to 5); empty otherwise.
CString deviceSysVersionKey(int deviceType);
// The text after the key in the first of the lines that starts with it; empty when the type has
// no key or no line starts with it.
CString deviceSysFirmwareVersion(int deviceType, const std::vector<CString>& lines);
