#pragma once
// Reads back what code under test wrote to the debug log. Creating one gives the log its
// data folder and starts a fresh log, as a new program start would.

#include "DebugLog.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "support/Files.h"

#include <filesystem>
#include <string>

namespace testenv
{
class DebugLogCapture
{
public:
    DebugLogCapture() { clear(); }
    ~DebugLogCapture() { restartDebugLog(); }

    // Starts the log again, empty but for its first line.
    void clear()
    {
        std::filesystem::create_directories(plat::documentsFolder() + "/Lapmira");
        restartDebugLog();
        getDebugLog();
    }

    // Everything written since the first line.
    std::wstring text() const
    {
        const std::string bytes = readAll(plat::documentsFolder() + "/Lapmira/racing_debug.log");
        if (bytes.size() < 2)
            return {};
        std::wstring all = plat::utf16leToWide(bytes.data() + 2, bytes.size() - 2);
        const std::wstring first = L">> Start debug dumping\n";
        return all.rfind(first, 0) == 0 ? all.substr(first.size()) : all;
    }

    bool endsWith(const std::wstring& tail) const
    {
        const std::wstring t = text();
        return t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0;
    }
};
}
