/*
 * Backs the options dialog with a fixed language table and a usability test for the workspace
 * folder. A stored language wins. Without one, the user's UI language is reduced to its primary
 * part and mapped to a table entry, whose position then selects the list item.
 */
#include "OptionsSettings.h"

#include "LangString.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
// English has to stay first, because optionLanguageIndex falls back to item 0.
const OptionLanguage_S kLanguages[] = {
    {L"English", 1033},
    {L"\u6B63\u9AD4\u4E2D\u6587 / Traditional Chinese", 1028},
    {L"Fran\u00E7ais / French (France)", 1036},
    {L"Deutsch / German (Germany)", 1031},
    {L"Italiano / Italian (Italy)", 1040},
    {L"\u65E5\u672C\u8A9E / Japanese", 1041},
    {L"espa\u00F1ol / Spanish", 3082},
};
} // namespace

const OptionLanguage_S* optionLanguages(size_t& count)
{
    count = std::size(kLanguages);
    return kLanguages;
}

WORD optionsEffectiveLanguage(WORD stored, WORD userLanguage)
{
    if (stored != 0)
        return stored;
    // The low ten bits are the primary language, so regional variants fall together: 0x0C07 &
    // 0x3FF = 0x07 gives 1031.
    switch (userLanguage & 0x3FF)
    {
    case 0x04: // Chinese
        return 1028;
    case 0x07: // German
        return 1031;
    case 0x0A: // Spanish
        return 3082;
    case 0x0C: // French
        return 1036;
    case 0x10: // Italian
        return 1040;
    case 0x11: // Japanese
        return 1041;
    default:
        return kLangEnglishUS;
    }
}

int optionLanguageIndex(WORD language)
{
    for (size_t i = 0; i < std::size(kLanguages); ++i)
    {
        if (kLanguages[i].language == language)
            return static_cast<int>(i);
    }
    return 0;
}

bool prepareWorkspaceFolder(const CString& path, int* err)
{
    auto result = [err](int error) {
        if (err)
            *err = error;
        return error == 0;
    };
    if (path.IsEmpty() || path[0] != L'/')
        return result(EINVAL);
    const std::string folder = plat::wideToUtf8(path.str());
    std::error_code ec;
    // The outcome of the creation isn't tested here; the directory check below decides and
    // overwrites ec.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return result(ec ? ec.value() : ENOTDIR);
    // The permission bits do not tell (a read-only mount, another owner's folder): try it.
    return result(folderWriteError(path));
}
