// The commands the map page sends back ("cmd:name:field..."): the page's text is outside input
// (its script and whatever the map service put into it). The input is a list of commands, one a
// line, against a control with a lap point and the offline switch on; "@ID@" stands for the lap
// point's id. Every page the control writes must be in its private temporary folder, nothing
// else may change, and no command may end a lap point other than the one it names.
#include "NewPaths.h"

#include "MapPageCtrl.h"
#include "ShellHelpers.h"
#include "SportFieldCache.h"
#include "SportLapAnalysis.h"
#include "SportLapPoint.h"
#include "SportProjMgr.h"
#include "SportTrack.h"
#include "hxlLib.h"
#include "hxlPOI.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class QuietHost : public mapPageHost_V
{
public:
    bool hasBrowser() const override { return true; }
    bool callJs(const CString&, const std::vector<CString>&) override { return true; }
    void navigate(const CString&) override {}
    bool loadHtml(const CString& html, const CString& path) override
    {
        std::ofstream(plat::wideToUtf8(path.str()), std::ios::binary | std::ios::trunc) << plat::wideToUtf8(html.str());
        return true;
    }
    void viewSize(int& width, int& height) const override
    {
        width = 800;
        height = 600;
    }
    void setBusy(bool) override {}
};

int g_nOffline = 0;
void offline(void*)
{
    ++g_nOffline;
}

struct MapEnv
{
    MapEnv()
    {
        fuzz::home();
        const std::string projects = testenv::makeTempDir("db.v5");
        const std::string program = testenv::makeTempDir("program");
        getHxlLib().init(CString(fuzz::wide(program)));
        getHxlLib().setProjectsFolder(CString(fuzz::wide(projects + "/")));
        int err = 0;
        if (!getHxlLib().createProject(L"SportProjIndex", &err) || !getTrackType())
            fuzz::fail("cannot make the sport project");
        installSportLapAnalysis();
        CSportProjMgr::getInstance()->createUser(L"Rider", true);
        std::filesystem::create_directories(program + "/web/js/gmap");
        std::ofstream(program + "/web/js/gmap/obgmapview.js") << "function initLayout() {}\n";
        ctrl.m_programFolder = CString(fuzz::wide(program));
        ctrl.m_enableLapAnalysis = true;
        ctrl.m_showOfflineBtn = true;
        handler.function = offline;
        ctrl.m_pOfflineHandler = &handler;
        ctrl.setTrack(nullptr);
        pages = std::filesystem::path(plat::wideToUtf8(ctrl.lastPagePath().str())).parent_path().string();
        if (!isInsideTempWorkFolder(ctrl.lastPagePath()))
            fuzz::fail("the first page is outside the private folder");
    }

    int gateId()
    {
        CSportProjMgr* mgr = CSportProjMgr::getInstance();
        if (mgr->getLapPoints().empty())
            mgr->addLapPoint(CSportLapPoint::LAP_START_FINISH, L"SF", 47.0, 8.0, 47.002, 8.0);
        if (mgr->getLapPoints().size() != 1)
            fuzz::fail("more lap points than were added");
        return mgr->getLapPoints().front()->getPOI()->getId();
    }

    QuietHost host;
    CMapPageCtrl ctrl{host, 0};
    MapOfflineHandler_S handler;
    std::string pages;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MapEnv env;
    const int id = env.gateId();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("@ID@"); at != std::string::npos; at = text.find("@ID@", at))
        text.replace(at, 4, std::to_string(id));

    fuzz::NewPaths paths;
    paths.begin();
    fuzz::Input in(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    bool removed = false;
    while (in.restSize() > 0)
    {
        const std::wstring command = plat::utf8ToWide(in.part("\n"));
        bool cancel = false;
        env.ctrl.onJsCommand(CString(command), &cancel);
        removed = removed || command.find(L"LapAnalysisRemoveLapPnt") != std::wstring::npos;
        if (!isInsideTempWorkFolder(env.ctrl.lastPagePath()))
            fuzz::fail("a page written outside the private folder");
    }
    paths.check("the map page", {env.pages});
    if (!removed && CSportProjMgr::getInstance()->getLapPoints().size() != 1)
        fuzz::fail("a lap point went without a command naming it");
    return 0;
}
