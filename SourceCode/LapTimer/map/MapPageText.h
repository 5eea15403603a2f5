#pragma once
// Writing map pages: the whole text replaces the target only once every byte is written, and
// texts that go into attributes or script blocks are escaped for them.

#include "Platform/mfc/CString.h"

#include <string>

// UTF-8 or UTF-16LE, each with its byte-order mark; false when the file was not written, with
// the errno the write met in *err when asked.
bool saveMapPageText(const CString& path, const std::wstring& text, bool utf16, int* err = nullptr);
// & < > " escaped for an attribute value or element text.
void appendHtmlEscaped(std::wstring& out, const wchar_t* text);
// A folder path with one '/' at its end.
CString withTrailingSlash(const CString& folder);
// A JSON text for a script block: "<" inside strings is written as \u003c.
std::wstring jsonForScript(const std::wstring& json);
