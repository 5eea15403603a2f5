#pragma once
// The display language switched the way the options dialog switches it: the string tables'
// language first, then notice 302 to every window. English again when the scope ends (without
// a notice: the windows may be gone by then).

#include "LangString.h"
#include "hxlNotifyRegistry.h"

#include <string>

namespace testenv
{
// The text of a string-table number in the given language; the display language stays.
inline std::wstring langTextIn(WORD language, int id)
{
    const WORD was = getLangStringLanguage();
    setLangStringLanguage(language);
    CString text;
    loadLangString(id, text);
    setLangStringLanguage(was);
    return text.str();
}

class DisplayLanguage
{
public:
    DisplayLanguage() = default;
    ~DisplayLanguage() { setLangStringLanguage(kLangEnglishUS); }
    DisplayLanguage(const DisplayLanguage&) = delete;
    DisplayLanguage& operator=(const DisplayLanguage&) = delete;

    void switchTo(WORD language)
    {
        setLangStringLanguage(language);
        getAppNotifyRegistry().broadcast(-1, NOTIFY_LANGUAGE_CHANGED, nullptr);
    }
};

// The languages a window is checked in: two others and English again after them.
inline constexpr WORD kLanguagesThereAndBack[] = {1031, 1041, kLangEnglishUS};
} // namespace testenv
