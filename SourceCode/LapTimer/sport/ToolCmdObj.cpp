/*
 * Turns the tool options into a command that is journalled and can be run again from its
 * arguments. sendToolOptions writes the options as JSON text, then stores and applies them;
 * toolOptions goes the other way and rebuilds the options from such JSON before calling
 * sendToolOptions. The two must therefore agree on key names and value texts.
 */
#include "ToolCmdObj.h"

#include "RegistrySetting.h"
#include "UnitSetting.h"

#include <cwchar>

namespace
{
const CmdTableEntry_S kTable[] = {{L"toolOptions", toolCmdObj_C::toolOptions}};

// Gives null when the arguments or the key are missing or the value is not a string, so callers
// need a single test.
const wchar_t* textOf(zqJsonValue_C* args, const wchar_t* key)
{
    const zqJsonValue_C* v = args ? args->member(key) : nullptr;
    return v && v->getType() == jsonString && v->getString() ? v->getString() : nullptr;
}

// A journalled number: the line keeps it as a decimal text, an older caller may pass a number.
int intOf(zqJsonValue_C* args, const wchar_t* key)
{
    const zqJsonValue_C* v = args ? args->member(key) : nullptr;
    if (!v)
        return 0;
    if (v->getType() == jsonString)
        return v->getString() ? static_cast<int>(std::wcstol(v->getString(), nullptr, 10)) : 0;
    return static_cast<int>(v->getInt64());
}
} // namespace

bool toolCmdObj_C::s_bRegistered = false;

toolCmdObj_C* toolCmdObj_C::getInstance()
{
    static toolCmdObj_C instance;
    return &instance;
}

void toolCmdObj_C::registerCommands()
{
    registerTableOnce(s_bRegistered, 1, kTable);
}

CmdResult* toolCmdObj_C::sendToolOptions(const ToolOptions_S& options,
                                         const std::function<void(uint16_t)>& switchLanguage)
{
    // One static result serves all calls, so the pointer returned is overwritten by the next call.
    static CmdResult result;
    zqJsonValue_C args(jsonObject);
    // Only 0 and 1 have a text; for another value the key is left out, and toolOptions then reads
    // it as 0.
    if (options.unit == 0 || options.unit == 1)
        args.addMember(L"unit", jsonNew(options.unit == 1 ? L"imperial" : L"metric"));
    if (options.latLngFormat == 0 || options.latLngFormat == 1)
        args.addMember(L"latlng", jsonNew(options.latLngFormat == 1 ? L"deg" : L"dms"));
    CString interval, language;
    // Written as decimal text, which intOf parses back: 15 becomes "15" and then 15 again.
    interval.Format(L"%d", options.separateTrackInterval);
    language.Format(L"%d", static_cast<int>(options.displayLanguage));
    args.addMember(L"separateTrackInterval", jsonNew(interval.GetString()));
    args.addMember(L"displayLanguage", jsonNew(language.GetString()));
    beginCmd(result, L"toolOptions", args);

    CRegistrySetting::g_SetDistanceUnit(options.unit);
    CRegistrySetting::g_SetLatLongUnit(options.latLngFormat);
    CRegistrySetting::g_SetSeparateTrackMinute(options.separateTrackInterval);
    getUnitSetting()->m_nDistanceUnit = options.unit;
    // The stored language is compared before it is overwritten, so the switch runs only on a real
    // change. An empty function skips the switch but still stores the language.
    if (options.displayLanguage != CRegistrySetting::g_GetDisplayLanguage())
    {
        if (switchLanguage)
            switchLanguage(options.displayLanguage);
        CRegistrySetting::g_SetDisplayLanguage(options.displayLanguage);
    }
    return endCmd(result, true);
}

CmdResult* toolCmdObj_C::toolOptions(zqJsonValue_C* args)
{
    ToolOptions_S options;
    const wchar_t* unit = textOf(args, L"unit");
    // Only the exact text "imperial" gives 1; a missing or different text falls back to metric.
    // The coordinate format below works the same way with "deg".
    options.unit = unit && std::wcscmp(unit, L"imperial") == 0 ? 1 : 0;
    const wchar_t* latlng = textOf(args, L"latlng");
    options.latLngFormat = latlng && std::wcscmp(latlng, L"deg") == 0 ? 1 : 0;
    const wchar_t* china = textOf(args, L"chinaGoogleMap");
    options.chinaMap = china && std::wcscmp(china, L"true") == 0;
    options.separateTrackInterval = intOf(args, L"separateTrackInterval");
    options.displayLanguage = static_cast<uint16_t>(intOf(args, L"displayLanguage"));
    return getInstance()->sendToolOptions(options);
}
