#pragma once
// The message a caller shows for a device operation's result code.

#include "Platform/mfc/CString.h"

// The string-table number of the code's message; 0 for the codes that show none (0, 12, 18)
// and for unknown codes.
int deviceResultStringId(int code);
// The message in the user's language; false (text empty) when the code shows none.
bool deviceResultText(int code, CString& text);
