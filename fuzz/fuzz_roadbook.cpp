// A rally session's roadbook as the grid loads it: the roadbook text an imported package left
// (roadbook_<id>.txt, one "name]},{[note" line per gate) becomes the session's rows, and then a
// cell edit (name or note) is stored on the row clicked. The first byte picks the edit and the
// row; then the text file, "@@@@", and the edited text. The rows must pair with the gates, the
// text must be gone once they are stored, the edit must read back as typed, and nothing outside
// the workspace's sessions folder may change.
#include "NewPaths.h"

#include "RegistrySetting.h"
#include "RoadbookDb.h"
#include "RoadbookModel.h"
#include "SessList.h"
#include "UnitSetting.h"
#include "support/RoadbookSession.h"
#include "support/TestEnv.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <fstream>

namespace
{
constexpr int kSession = 7;

struct Workspace
{
    Workspace()
    {
        fuzz::home();
        folder = testenv::makeTempDir("roadbook");
        std::filesystem::create_directories(folder + "/sessions");
        CRegistrySetting::g_SetWorkspaceLocation(CString(fuzz::wide(folder)));
        CRoadbookDb::getInstance()->reRoot(CString(fuzz::wide(folder)));
        getUnitSetting()->m_nDistanceUnit = CUnitSetting::DIST_METRIC;
        using testenv::roadbookGate;
        testenv::writeRoadbookAnalysis(kSession,
                                       {roadbookGate(1, 24.00, 121.0, 359.6), roadbookGate(3, 24.01, 121.0, 12.4),
                                        roadbookGate(3, 24.02, 121.0, 90.0), roadbookGate(2, 24.03, 121.0, 270.0)},
                                       {1.0, 2.5, 3.1});
    }
    std::string folder;
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Workspace workspace;
    fuzz::Input in(data, size);
    const uint8_t pick = in.byte();
    const std::string text = in.part("@@@@");
    std::wstring edit = plat::utf8ToWide(std::string(reinterpret_cast<const char*>(in.rest()), in.restSize()));
    // The cell editor cannot type a NUL.
    edit = edit.substr(0, edit.find(L'\0'));

    CRoadbookDb::getInstance()->deleteRoadbookOfSession(kSession);
    const std::string textPath = plat::wideToUtf8(roadbookTextPath(kSession).str());
    std::ofstream(textPath, std::ios::binary | std::ios::trunc) << text;
    const std::string sessions = workspace.folder + "/sessions";
    fuzz::NewPaths paths;
    paths.begin();

    SessList_S session;
    session.id = kSession;
    session.raceType = RACE_RALLY;
    CRoadbookModel model;
    model.load(&session);
    if (model.rows().size() != 4)
        fuzz::fail("the rows do not pair with the gates");
    std::error_code ec;
    if (std::filesystem::exists(textPath, ec))
        fuzz::fail("the roadbook text stayed after its rows were stored");

    const int row = pick % 4;
    const int kind = (pick & 4) ? RoadbookNotify_S::kNoteEdited : RoadbookNotify_S::kNameEdited;
    if (!model.select(row))
        fuzz::fail("a row of the grid cannot be selected");
    if (!model.applyEdit(kind, CString(edit)))
        fuzz::fail("the edit was not stored");
    model.reload();
    const RoadbookRow_S& after = model.rows().at(static_cast<size_t>(row));
    if ((kind == RoadbookNotify_S::kNoteEdited ? after.note : after.name).str() != edit)
        fuzz::fail("the edit does not read back as typed");
    paths.check("the roadbook", {sessions});
    return 0;
}
