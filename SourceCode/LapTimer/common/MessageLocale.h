#pragma once
// The toolkit's own dialogs (question buttons, file and folder choosers) translate through gettext
// with the locale of the thread that shows them, so the GUI thread's message locale follows the
// display language. Nothing else of the locale changes at run time: the process-wide locale is
// set once, at the start, before any other thread exists (glibc's setlocale and setenv are not
// safe beside threads that read the locale or the environment).

#include "Platform/WinTypes.h"
#include "Platform/mfc/CString.h"

// Once, first thing in main(), while the process has one thread: the character type becomes UTF-8
// (the user's own LC_CTYPE where it is UTF-8, else C.UTF-8), since the C library's and the
// toolkit's texts in every display language are UTF-8 and GLib converts them by the character
// type (under "C" a Japanese error text cannot be converted, and GLib's D-Bus client aborts on
// the message-less error it then gets). A LANGUAGE list in the environment is taken out: gettext
// would prefer it to the language the user chose in the program.
void prepareProcessLocale();

// Makes the calling thread's LC_MESSAGES the language's UTF-8 locale (uselocale; the process's
// locale and the other threads' stay as they are). English, and a language without a catalogue,
// get the process's messages back. False, with the process's messages kept and a line in the
// debug log, when the system has no such locale: the toolkit's dialogs then stay English, and
// nothing else changes.
// GUI thread, as the display language is set.
bool useMessageLocale(WORD language);

// The system's text for `err` in the display language, on any thread (a worker's failure reaches
// the user in the language the rest of its message is in).
CString systemErrorText(int err);
