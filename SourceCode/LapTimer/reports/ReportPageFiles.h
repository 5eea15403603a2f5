#pragma once
// Where the report pages are written: one private folder per run, made when the first page
// is written and removed with everything in it when the program ends. Page texts are stored
// as UTF-16LE with a byte-order mark, as the exported pages are.

#include "Platform/mfc/CString.h"

// The run's page folder; empty when none can be made (nothing is written then).
CString reportPageFolder();
// Removes the run's page folder now (also done at exit); the next page makes a new one.
void removeReportPageFolder();

// Writes the text as UTF-16LE with a byte-order mark, replacing the file only whole. False, with
// `failLogLine` in the debug log and the errno met in *err, when the file cannot be written whole.
bool writeReportPageFile(const CString& path, const CString& text, const wchar_t* failLogLine, int* err = nullptr);

// File names numbered 0 to 4, then from 0 again.
class CPageFileCounter
{
public:
    // The next name from a pattern with one "%d", for example "LapInfoTempFile%d.htm".
    CString nextName(const wchar_t* pattern);
    int next() const { return m_nNext; }

private:
    int m_nNext = 0;
};
