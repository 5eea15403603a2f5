/*
 * Turns the result and progress codes of logger operations into text for a message box, a progress
 * window or the shared status line. The variadic callbacks open their argument list and pass it to
 * a shared helper, which has gpsStatusText find the code's row, compare the localized format with
 * the arguments that row promises, and fill it in. A false return tells the operation that the
 * code was unknown or the user cancelled; downloadPass, for one, then stops with kCancelled. The
 * texts for the shared status line are handed to the GUI thread.
 */
#include "DeviceErrorMessage.h"

#include "DeviceResult.h"
#include "GpsCmdUi.h"
#include "GuiServices.h"
#include "LangString.h"
#include "SportProjMgr.h"
#include "Platform/Utf.h"

namespace
{
// What the caller of a progress code passes after it. va_arg trusts this type blindly, so a row
// must agree with the call that reports the code: downloadPass sends 112 with two ints,
// CDeviceLink::open sends 105 with one.
enum class Args_E
{
    None,
    OneInt,
    TwoInts,
    Narrow,
};

struct StatusCode_S
{
    int code;
    int stringId; // 0: the argument is the whole text
    Args_E args;
};

const StatusCode_S kStatusCodes[] = {
    {101, 97, Args_E::None},  {102, 98, Args_E::OneInt},  {103, 99, Args_E::OneInt},
    {104, 109, Args_E::None}, {105, 110, Args_E::OneInt}, {106, 111, Args_E::None},
    {107, 112, Args_E::None}, {108, 113, Args_E::None},   {109, 114, Args_E::None},
    {110, 0, Args_E::Narrow}, {111, 115, Args_E::None},   {112, 116, Args_E::TwoInts},
    {113, 117, Args_E::None}, {114, 118, Args_E::None},
};

// True when the text's only conversions are exactly `ints` plain %d ("%%" is a percent sign).
bool takesInts(const CString& text, int ints)
{
    // "%d of %d" counts 2, while "%s" or "%5d" ends the scan with false. A lone "%" at the end
    // fails too: p then stands on the terminator, which is not 'd', and the return keeps the loop
    // from stepping past it.
    int found = 0;
    const wchar_t* p = text.GetString();
    for (; *p; ++p)
    {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
            continue;
        if (*p != L'd')
            return false;
        ++found;
    }
    return found == ints;
}

CString englishText(int id)
{
    size_t count = 0;
    const LangStringTable_S* tables = langStringTables(count);
    CString text;
    loadLangStringFrom(tables, count, kLangEnglishUS, id, text);
    return text;
}
} // namespace

void showDeviceErrorMessage(gpsCmdUi_V& ui, int code)
{
    // deviceResultText decides whether the code has a message at all; on false no box appears.
    CString text;
    if (deviceResultText(code, text))
        ui.message(text, kGuiMessageError);
}

bool gpsStatusText(int code, va_list args, CString& text)
{
    // Emptied before the lookup, so an unknown code leaves no earlier text behind.
    text.Empty();
    const StatusCode_S* entry = nullptr;
    for (const StatusCode_S& s : kStatusCodes)
        if (s.code == code)
            entry = &s;
    if (!entry)
        return false;
    if (entry->args == Args_E::Narrow)
    {
        // A null pointer is shown as an empty text. The argument is itself the message and never
        // serves as a format, so a "%" in it does no harm.
        const char* narrow = va_arg(args, const char*);
        text = CString(plat::utf8ToWide(narrow ? narrow : "").c_str());
        return true;
    }
    const int ints = entry->args == Args_E::OneInt ? 1 : entry->args == Args_E::TwoInts ? 2 : 0;
    CString format;
    loadLangString(entry->stringId, format);
    // The check comes before any argument is read. For code 112 a translation holding one %d, or a
    // %s, would make Format read arguments that do not fit, so the English text takes its place.
    if (!takesInts(format, ints))
        format = englishText(entry->stringId);
    if (ints == 0)
    {
        // A text that needs no argument is shown as it stands (a "%%" stays as written).
        text = format;
        return true;
    }
    // Each argument is read in a statement of its own: two va_arg calls inside one Format call
    // could run in either order and swap the numbers.
    const int first = va_arg(args, int);
    if (ints == 1)
    {
        text.Format(plat::runtimeFormat(format.GetString()), first);
        return true;
    }
    const int second = va_arg(args, int);
    text.Format(plat::runtimeFormat(format.GetString()), first, second);
    return true;
}

namespace
{
bool toProgressWindow(int percent, void* user, int code, va_list args, bool agps)
{
    // Without a window there is nothing to cancel or update, and the result just says whether the
    // code is known. The cancel check comes first, so a cancelled operation leaves the window as
    // it was.
    auto* window = static_cast<gpsProgressWindow_V*>(user);
    if (window && window->isCancelled())
        return false;
    CString text;
    if (agps && code == 113)
        text.Empty();
    else if (!gpsStatusText(code, args, text))
        return false;
    if (window)
    {
        window->setText(2, text);
        window->setPos(percent);
    }
    return true;
}
} // namespace

bool gpsProgressCallback(int percent, void* user, int code, ...)
{
    va_list args;
    va_start(args, code);
    // The result is kept in a variable so that va_end runs in the same function as va_start,
    // whichever way the helper returns.
    const bool known = toProgressWindow(percent, user, code, args, false);
    va_end(args);
    return known;
}

bool agpsProgressCallback(int percent, void* user, int code, ...)
{
    va_list args;
    va_start(args, code);
    const bool known = toProgressWindow(percent, user, code, args, true);
    va_end(args);
    return known;
}

namespace
{
bool toSharedStatus(int percent, int code, va_list args, bool agps)
{
    CString text;
    if (agps && code == 113)
    {
        loadLangString(779, text);
        text += L"...";
    }
    else if (!gpsStatusText(code, args, text))
        return false;
    // Percent and text are captured by value, so the call does not depend on this function's
    // locals.
    guiServices().callOnGui([percent, text] { CSportProjMgr::getInstance()->setProgress(percent, text); });
    return true;
}
} // namespace

bool sharedStatusCallback(int percent, void*, int code, ...)
{
    va_list args;
    va_start(args, code);
    const bool known = toSharedStatus(percent, code, args, false);
    va_end(args);
    return known;
}

bool agpsStatusCallback(int percent, void*, int code, ...)
{
    va_list args;
    va_start(args, code);
    const bool known = toSharedStatus(percent, code, args, true);
    va_end(args);
    return known;
}

void showSharedStatus(bool on)
{
    // Acts directly on the calling thread, unlike toSharedStatus, which goes through callOnGui.
    CSportProjMgr* mgr = CSportProjMgr::getInstance();
    if (on)
    {
        mgr->showProgressBar();
        return;
    }
    mgr->setStatusText(CString());
    mgr->hideProgressBar();
}
