#pragma once
// The texts a serial logger operation shows: the error message of a result code, and the
// status line of a progress code. Status texts come from the string tables but are never used
// as printf formats as they stand: each code's arguments are fixed (102, 103, 105 one number;
// 110 a narrow text; 112 two numbers), and a translation whose conversions do not match them
// is replaced by the English text.

#include "Platform/mfc/CString.h"

#include <cstdarg>

class gpsCmdUi_V;

// The error message box of a device result code (error icon) through the UI; codes without a
// message (0, 12, 18, unknown ones) show nothing.
void showDeviceErrorMessage(gpsCmdUi_V& ui, int code);

// The status text of a progress code (101 to 114) with its arguments; false for any other code.
bool gpsStatusText(int code, va_list args, CString& text);

// The progress callback the configuration commands hand to CGpsDevice; user is the
// gpsProgressWindow_V of the operation. False once its button was pressed (nothing changes
// then) and for an unknown code; otherwise line 2 gets the status text and the position the
// percent.
bool gpsProgressCallback(int percent, void* user, int code, ...);
// The same for the assisted-GPS update behind its own window; code 113 shows an empty line 2.
bool agpsProgressCallback(int percent, void* user, int code, ...);

// The progress callbacks of operations that report on the shared status text and progress bar
// (handed to the GUI thread); user is not used. The assisted-GPS one shows code 113 as the
// automatic download. Both return false for an unknown code.
bool sharedStatusCallback(int percent, void* user, int code, ...);
bool agpsStatusCallback(int percent, void* user, int code, ...);
// Shows the shared progress bar, or hides it and clears the status text.
void showSharedStatus(bool on);
