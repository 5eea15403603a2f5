// The old track package (.lqz): a zip of track databases and the list of their owners, imported
// into a fresh installation as File > Import does, the user choosing the race type the first byte
// gives. Afterwards the temporary folder holds what it held before, and every session the import
// stored has its row and a point store with points (never a half session).
#include "PackageEnv.h"

#include "ExchangeImport.h"
#include "GeoCalc.h"
#include "SessDb.h"
#include "SessionReanalysis.h"
#include "SportLapAnalysis.h"
#include "SportFieldCache.h"
#include "SportProjMgr.h"
#include "hxlLib.h"
#include "support/TestEnv.h"

#include "Platform/KnownFolders.h"

#include <functional>
#include <set>
#include <vector>

namespace
{
class ChoosingUi : public exchangeImportUi_V
{
public:
    void withPackageChooser(const std::function<void(sessionChooser_V&)>&) override
    {
        fuzz::fail("a track package asked for the session package's chooser");
    }
    bool chooseRaceType(int& type) override
    {
        type = raceType;
        return true;
    }
    void setBusy(bool) override {}
    void setProgress(int percent) override
    {
        if (percent < 0 || percent > 100)
            fuzz::fail("a bar outside 0 to 100");
    }

    int raceType = 0;
};

// Every stored session counts as analysed: the analysis has fuzz targets of its own.
class NoAnalysis : public sessionReanalysis_V
{
public:
    void reCalculateSession(int, bool) override {}
};

// The sport project the tracks go into, made afresh every so many inputs: an imported track's
// database stays open under its name until the project closes.
struct SportEnv
{
    void next()
    {
        if (m_nInputs++ % fuzz::PackageEnv::kInputsPerInstallation != 0)
            return;
        if (m_nInputs > 1)
            CSportProjMgr::getInstance()->close();
        fuzz::home();
        const std::string projects = testenv::makeTempDir("db.v5");
        getHxlLib().init(CString(fuzz::wide(testenv::makeTempDir("program"))));
        getHxlLib().setProjectsFolder(CString(fuzz::wide(projects + "/")));
        int err = 0;
        if (!getHxlLib().createProject(L"SportProjIndex", &err) || !getTrackType())
            fuzz::fail("cannot make the sport project");
        installSportLapAnalysis();
    }

    int m_nInputs = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SportEnv sport;
    static fuzz::PackageEnv env;
    sport.next();
    env.next();
    fuzz::Input in(data, size);
    ChoosingUi ui;
    ui.raceType = in.byte() % 8;
    const std::string package = fuzz::writeInput("tracks.lqz", in.rest(), in.restSize());
    const std::set<std::string> before = fuzz::topLevel(plat::tempFolder());
    CSessListDb* sessions = CSessListDb::getInstance();
    const int rowsBefore = sessions->countAllSessions();
    NoAnalysis analyser;
    CGeoCalc geo;
    CExchangeImport import(sessions, &CLocalTrackDb::getInstance(), analyser, geo);
    const bool imported = import.importFile(CString(fuzz::wide(package)), ui);
    if (fuzz::topLevel(plat::tempFolder()) != before)
        fuzz::fail("the import left something in the temporary folder");
    const int rows = sessions->countAllSessions();
    if (imported != (rows > rowsBefore))
        fuzz::fail("the import's answer differs from the sessions it stored");
    std::vector<SessList_S> all(static_cast<size_t>(rows));
    if (rows > 0)
        sessions->queryAllSessions(all.data(), rows);
    for (const SessList_S& row : all)
        if (row.id > 0 && CSessDb(row.id).countWayPoints() <= 0)
            fuzz::fail("a session stored without points");
    return 0;
}
