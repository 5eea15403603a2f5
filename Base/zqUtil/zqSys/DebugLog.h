#pragma once
// The program's one diagnostic log, racing_debug.log in the data folder: UTF-16LE with a
// byte-order mark, emptied at every start, each text written unchanged and flushed at once.
// Writes from several threads are serialised so texts never interleave.

#include "StdioFileEx.h"

// The log, opened on the first call; its last line is written when the program exits.
CStdioFileEx* getDebugLog();
// Does nothing when the log is not open; a file error loses the text and nothing else.
void writeDebugLog(CStdioFileEx* log, const wchar_t* text);
inline void writeDebugLog(CStdioFileEx* log, const CString& text)
{
    writeDebugLog(log, text.GetString());
}
// The same on the program's log.
void writeDebugLog(const wchar_t* text);
inline void writeDebugLog(const CString& text)
{
    writeDebugLog(text.GetString());
}

bool openDebugLog(CStdioFileEx* log);
void closeDebugLog(CStdioFileEx* log);

// Ends the current log (with its last line) so that the next getDebugLog opens the file
// anew, as a new start of the program would; for tests that create the data folder later.
void restartDebugLog();
