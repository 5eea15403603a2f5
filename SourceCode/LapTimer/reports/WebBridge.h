#pragma once
// The toolkit-free side of the embedded browser: which navigations carry a page's command,
// which pages may send one, and the script text of a call into a page.

#include "FileUrl.h"

#include "Platform/mfc/CString.h"

#include <vector>

// True when the first run of characters other than ':' is "cmd" (runs of ':' count as one
// separator, so ":cmd" counts too); false for an empty text.
bool isCommandText(const CString& text);

// The command a "cmd" navigation carries: the page's appData text, or the URL itself when that
// is empty; empty when the text chosen is not a command.
CString commandOfNavigation(const CString& url, const CString& appData);

// A page the program wrote itself: a file URL inside a folder made by makeTempWorkFolder.
// Only such pages may hand commands to the program.
bool isProgramPageUrl(const CString& url);

// `text` as a JavaScript string literal in JSON form; everything outside printable ASCII is
// escaped, so the literal survives any encoding of the script text.
CString jsStringLiteral(const CString& text);

// A script that calls the page function `name` with the texts as string arguments, first
// argument first. It never throws: it evaluates to "1" followed by the function's result as
// text (empty for undefined), or "0" followed by the text of what the call threw. False, with
// the reason in `error`, when `name` is not a plain identifier path such as "f" or "map.fit".
bool buildJsCallScript(const CString& name, const std::vector<CString>& args, CString& script,
                       CString& error);

// Reads what a script of buildJsCallScript evaluated to: true with the function's result, or
// false with the text of the error.
bool parseJsCallOutput(const CString& output, CString& result, CString& error);
