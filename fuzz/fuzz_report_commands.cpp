// The commands the report pages send back ("cmd:name:field..."): the page's script builds them
// from the page it shows, and a page is outside input once saved and opened again. The input is
// a list of commands, one a line, run on both report pages while they show a stored circuit
// session and again once the session is gone. Every command is taken or dropped without a
// crash; a command for a session the page does not show changes nothing; the session keeps its
// point store byte for byte.
#include "PackageEnv.h"

#include "DragAnalysisPage.h"
#include "LapAnalysisData.h"
#include "LapInfoPage.h"
#include "SessDb.h"
#include "StorePath.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::forbidPrograms();
    static fuzz::PackageEnv env;
    env.next();
    SessList_S row;
    row.raceType = RACE_SPRINT;
    row.dragType = -1;
    row.nHz = 10;
    row.sName = L"Track";
    const int id = CSessListDb::getInstance()->insertSession(row);
    if (id < 1)
        fuzz::fail("cannot add the session");
    {
        CSessDb points(id, L"");
        WayPoint_S p{};
        p.id = 1;
        p.lat = 48.0;
        p.lon = 11.0;
        points.insertWayPoints(&p, 1);
    }
    CSessListDb::getInstance()->querySessionById(id, &row);
    const std::string pointFile =
        plat::wideToUtf8(sessDbPath(CRegistrySetting::g_GetWorkspaceLocation(), id).str());
    const std::string pointsBefore = readAll(pointFile);

    std::vector<CString> urls;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(lines, line) && urls.size() < 64;)
        urls.emplace_back(plat::utf8ToWide(line));

    CLapAnalysisData analysis(&row, 0, 0);
    CLapInfoPage info;
    CDragAnalysisPage drag;
    info.takeOver(&row, &analysis);
    drag.takeOver(&row, &analysis);
    for (const CString& url : urls)
    {
        const bool mine = info.handleJsCommand(url);
        const std::vector<CString> tokens = splitCommandTokens(url);
        if (mine != (!tokens.empty() && tokens[0] == L"cmd"))
            fuzz::fail("a command taken or dropped by the wrong first token");
        for (const CString& token : tokens)
            if (token.IsEmpty() || token.Find(L':') >= 0 || commandTokenInt(token) < 0)
                fuzz::fail("a token holding its separator");
        drag.handleJsCommand(url);
    }
    // The session gone from under the pages: none of their commands may act on it.
    SessList_S other = row;
    other.id = id + 1000;
    info.takeOver(&other, &analysis);
    drag.takeOver(&other, &analysis);
    SessList_S stored;
    CSessListDb::getInstance()->querySessionById(id, &stored);
    for (const CString& url : urls)
    {
        info.handleJsCommand(url);
        drag.handleJsCommand(url);
    }
    SessList_S after;
    CSessListDb::getInstance()->querySessionById(id, &after);
    if (after.minValidLapTime != stored.minValidLapTime || after.carWeight != stored.carWeight)
        fuzz::fail("a command acted on a session the page does not show");
    if (readAll(pointFile) != pointsBefore)
        fuzz::fail("a command wrote the session's points");
    return 0;
}
