#pragma once
// The device-model code that a session row keeps in devModel, from the model name a device or
// the web service reports.

#include "Platform/mfc/CString.h"

// 0 to 6 by exact name (case, blanks and every character count); -1 for any other name.
int getDevModelByName(CString name);
