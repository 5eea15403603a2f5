/*
 * Reads and writes the circuit group names as one comma-separated line in the workspace's sessions
 * folder, and maps race types to categories and back. Loading goes through readCategoryNameLine(),
 * which creates a missing file first, and replaces empty fields with defaults. Saving stores the
 * names as given, so an empty one becomes its default at the next load.
 */
#include "CategoryNames.h"

#include "LangString.h"
#include "StorePath.h"

#include "Base/zqUtil/utDM/ReplaceTextFile.h"
#include "Base/zqUtil/utDM/StdioFileEx.h"

#include <filesystem>

const wchar_t* const kCategoryNamesUnset = L",,,,,";

namespace
{
bool fileExists(const CString& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path.str()), ec);
}

bool writeLine(const CString& path, const CString& line)
{
    return replaceUnicodeTextFile(path, line);
}
} // namespace

CString categoryNameFilePath()
{
    // Without a workspace folder the path is empty, which readers and writers here treat as
    // failure.
    const CString folder = workspaceSessionsFolder();
    if (folder.IsEmpty())
        return CString();
    return folder + L"/category_name.txt";
}

CString defaultCategoryName(int index)
{
    CString text;
    if (index == 0)
    {
        loadLangString(1052, text);
        return text;
    }
    CString category;
    loadLangString(1001, category);
    text.Format(L"%s %d", category, index);
    return text;
}

bool readCategoryNameLine(CString& line)
{
    line.Empty();
    const CString path = categoryNameFilePath();
    if (path.IsEmpty())
        return false;
    if (!fileExists(path))
        writeLine(path, kCategoryNamesUnset);
    CStdioFileEx file;
    if (!file.Open(path, CFile::modeRead | CFile::typeText))
        return false;
    file.ReadString(line);
    file.Close();
    return true;
}

void loadCategoryNames(std::vector<CString>* names)
{
    if (!names)
        return;
    names->clear();
    CString line;
    // The result can be ignored: on failure the line stays empty and all five names become
    // defaults.
    readCategoryNameLine(line);
    // Fields up to the fifth; what the line lacks takes its default, as does an empty field.
    int start = 0;
    for (int i = 0; i < kCategoryNameCount; ++i)
    {
        CString field;
        if (start <= line.GetLength())
        {
            const int comma = line.Find(L',', start);
            field = comma < 0 ? line.Mid(start) : line.Mid(start, comma - start);
            // Moving past the end marks the line as used up. For "A,B" the second field sets start
            // to 4, beyond the length of 3, so the remaining three fields stay empty.
            start = comma < 0 ? line.GetLength() + 1 : comma + 1;
        }
        names->push_back(field.IsEmpty() ? defaultCategoryName(i) : field);
    }
}

bool saveCategoryNames(const std::vector<CString>& names)
{
    CString line;
    for (int i = 0; i < kCategoryNameCount; ++i)
    {
        // A short list is padded with empty names and entries after the fifth are ignored; a list
        // holding just "A" is written as "A,,,,,".
        CString name = i < static_cast<int>(names.size()) ? names[i] : CString();
        if (name.Find(L',') >= 0)
            return false;
        name.TrimLeft();
        line += name;
        line += L",";
    }
    const CString path = categoryNameFilePath();
    return !path.IsEmpty() && writeLine(path, line);
}

// Inverse of raceTypeOfCategory(), so the two must change together: race type 0 gives category 3,
// and kTypes[3 - 1] gives 0 again.
int categoryOfRaceType(int raceType)
{
    switch (raceType)
    {
    case 0:
        return 3;
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    default:
        return -1;
    }
}

int raceTypeOfCategory(int category)
{
    static const int kTypes[] = {2, 1, 0, 3};
    return category >= 1 && category <= 4 ? kTypes[category - 1] : -1;
}
