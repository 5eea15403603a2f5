#pragma once
// The fixed parts of the report pages (style sheets, scripts, the page frame) and the cell
// conventions every report table shares: best and worst colours and escaped stored texts.

#include "Platform/mfc/CString.h"

inline constexpr wchar_t kBestColour[] = L"#BFFA47";
inline constexpr wchar_t kWorstColour[] = L"#F62C16";

// Stored and downloaded texts (track, user and condition names, dates) reach a page only
// through this: <, >, &, " and ' become entities.
CString htmlEscape(const CString& text);

// Wraps the cell text in the best colour, then, when also worst, in the worst colour around it.
CString markBestWorst(const CString& text, bool best, bool worst);

CString lapInfoCss();
CString lapInfoScript(int zoomPercent);
CString dragAnalysisCss();
CString dragAnalysisScript(int zoomPercent, int conditionCount);

// The whole document around a body.
CString reportPageHtml(const CString& css, const CString& script, const CString& body);
