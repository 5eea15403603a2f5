// A session downloaded from the web service: its point store and its analysis store are SQLite
// files from outside, fetched over a loopback HTTPS service into a synchronisation folder, checked
// and read (the box for the centre, the first gate of a "Simple Lap" for its track). The first
// byte picks the track name and how the input splits; then both files. A session either arrives
// whole (its row with both stores) or leaves nothing, and nothing outside the folder's sessions,
// the data folder and the temporary folders may change.
#include "NewPaths.h"
#include "PackageEnv.h"
#include "WebEnv.h"

#include "WebSessionDownload.h"
#include "hxlLib.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"
#include "Platform/sqlite/SqliteDb.h"
#include "Platform/sqlite/SqliteStmt.h"

#include <atomic>
#include <filesystem>
#include <set>

namespace
{
std::set<int> rowIds(const std::string& list)
{
    std::set<int> ids;
    CSqliteDb db;
    if (!db.open(list, CSqliteDb::modeReadOnly))
        return ids;
    CSqliteStmt st(db, "SELECT id FROM SessList;");
    while (st.stepRow())
        ids.insert(st.columnInt(0));
    return ids;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzz::WebEnv web;
    static fuzz::PackageEnv env;
    env.next();
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const size_t split = in.restSize() ? in.u32() % (in.restSize() + 1) : 0;
    const std::string sess(reinterpret_cast<const char*>(in.rest()), std::min(split, in.restSize()));
    const std::string ana(reinterpret_cast<const char*>(in.rest()) + sess.size(), in.restSize() - sess.size());
    const char* track = (pick & 1) ? "Simple Lap" : "Other";

    testenv::ScriptedWebService& service = web.service();
    web.next();
    service.serveFile("s.db", sess);
    service.serveFile("a.db", ana);
    service.answer("GetUserSession", std::string(R"({"code":0,"data":{"1":{"id":"901","uid":"44","track_id":"77",)") +
                                         R"("track_name":")" + track + R"(","drag_type":"-1","log_model":"VX-K3100",)" +
                                         R"("SessFile":")" + service.fileUrl("s.db") + R"(","AnaFile":")" +
                                         service.fileUrl("a.db") + "\"}}}");

    const std::string root = fuzz::scratch() + "/sync/SYNC_WORKSPACE";
    fuzz::resetFolder(root + "/sessions");
    const std::string dataFolder = plat::wideToUtf8(getHxlLib().getDataFolder().str());
    fuzz::NewPaths paths;
    paths.begin();
    std::atomic<int> progress{0};
    int handled = 0;
    {
        CWebSessionDownload run(web.client(), CString(fuzz::wide(dataFolder)));
        handled = run.downloadUserSessions(CString(fuzz::wide(root)), 0, 50, &progress);
    }
    paths.check("the session download", {root + "/sessions", dataFolder, plat::tempFolder()});

    const std::set<int> ids = rowIds(root + "/sessions/sessionList.db");
    if (handled != static_cast<int>(ids.size()) || progress.load() != handled)
        fuzz::fail("the rows are not the sessions handled");
    std::set<std::string> expected{"sessionList.db"};
    for (int id : ids)
    {
        expected.insert("sess_" + std::to_string(id) + ".db");
        expected.insert("sana_" + std::to_string(id) + ".db");
    }
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(root + "/sessions"))
        found.insert(entry.path().filename().string());
    for (const std::string& name : expected)
        if (!found.count(name) && name != "sessionList.db")
            fuzz::fail("a session row without its store " + name);
    for (const std::string& name : found)
        if (!expected.count(name) && !name.ends_with("-journal"))
            fuzz::fail("a file of a session that did not arrive whole stayed: " + name);
    return 0;
}
