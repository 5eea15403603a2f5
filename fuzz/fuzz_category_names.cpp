// The session tree's five group names as every window loads them from the workspace's
// sessions/category_name.txt (UTF-16LE after its mark, else code-page text; only the first line
// counts), then saved back unchanged by the name editor and loaded again. With the first byte's
// low bit the file is missing; the rest is the file.
//
// Fewer or more than five names, an empty name, a name holding a comma or not taken from the
// line, a file rewritten by reading, a missing file not created unset, a save of the loaded
// names refused or read back otherwise, or a change outside the sessions folder fail the run.
#include "NewPaths.h"

#include "CategoryNames.h"
#include "RegistrySetting.h"
#include "support/TestEnv.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Workspace
{
    Workspace()
    {
        fuzz::home();
        const std::string folder = testenv::makeTempDir("categories");
        sessions = folder + "/sessions";
        std::filesystem::create_directories(sessions);
        CRegistrySetting::g_SetWorkspaceLocation(CString(fuzz::wide(folder)));
        file = sessions + "/category_name.txt";
    }
    std::string sessions;
    std::string file;
};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<CString> load()
{
    std::vector<CString> names;
    loadCategoryNames(&names);
    if (names.size() != static_cast<size_t>(kCategoryNameCount))
        fuzz::fail("not five names");
    return names;
}

// Whether `name` is one of the line's comma-separated fields.
bool fieldOf(const CString& name, const std::wstring& line)
{
    for (size_t at = 0; at <= line.size();)
    {
        const size_t comma = std::min(line.find(L',', at), line.size());
        if (line.compare(at, comma - at, name.str()) == 0)
            return true;
        at = comma + 1;
    }
    return false;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Workspace workspace;
    fuzz::Input in(data, size);
    const bool missing = in.byte() & 1;
    const std::string bytes(reinterpret_cast<const char*>(in.rest()), in.restSize());
    std::error_code ec;
    std::filesystem::remove(workspace.file, ec);
    if (!missing)
        std::ofstream(workspace.file, std::ios::binary | std::ios::trunc) << bytes;
    fuzz::NewPaths paths;
    paths.begin();

    const std::vector<CString> names = load();
    const std::string read = contents(workspace.file);
    if (missing ? read != std::string("\xFF\xFE,\0,\0,\0,\0,\0", 12) : read != bytes)
        fuzz::fail(missing ? "a missing file was not created unset" : "reading rewrote the file");
    CString line;
    if (!readCategoryNameLine(line))
        fuzz::fail("the file's line cannot be read");
    for (int i = 0; i < kCategoryNameCount; ++i)
    {
        if (names[i].IsEmpty())
            fuzz::fail("an empty name");
        if (names[i].Find(L',') >= 0)
            fuzz::fail("a name holds a comma");
        if (names[i] != defaultCategoryName(i) && !fieldOf(names[i], line.str()))
            fuzz::fail("a name the line does not hold");
    }

    // The editor saves what it showed; its leading blanks go, a blank name becomes its default.
    if (!saveCategoryNames(names))
        fuzz::fail("the loaded names were refused");
    const std::vector<CString> again = load();
    for (int i = 0; i < kCategoryNameCount; ++i)
    {
        CString expected = names[i];
        expected.TrimLeft();
        if (expected.IsEmpty())
            expected = defaultCategoryName(i);
        if (again[i] != expected)
            fuzz::fail("a saved name reads back otherwise");
    }
    paths.check("the category names", {workspace.sessions});
    return 0;
}
