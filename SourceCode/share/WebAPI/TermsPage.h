#pragma once
// The address of the web service's terms page, which the registration window and the frame's
// account command open.

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

// "ZH_TW" for 1028, "DE" for 1031, "JA" for 1041, "EN" for every other display language.
CString termsPageLanguageCode(WORD language);
// The terms page under the service's base address (one trailing '/' ignored); empty when there
// is no address.
CString termsPageAddress(const CString& serviceAddress, WORD language);
