#include "hxlLib.h"

#include "ProjectIconMgr.h"
#include "SystemPoolIconMgr.h"
#include "hxlDb.h"
#include "hxlDoc.h"
#include "hxlFolderScan.h"
#include "hxlImageCodec.h"
#include "hxlImageTiles.h"
#include "hxlNameList.h"
#include "hxlNotifyRegistry.h"
#include "hxlTerrain.h"
#include "hxlType.h"
#include "hxlValueDef.h"
#include "zqUserProject.h"

#include "RegistrySetting.h"
#include "ShellHelpers.h"

#include "DebugLog.h"
#include "utList.h"
#include "zqPath.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace
{
constexpr int kLastWorkingNumber = 1001;
const wchar_t* const kSubfolders[] = {L"imagegrid", L"icon", L"attachfile"};

std::string narrow(const CString& path)
{
    return plat::wideToUtf8(path.str());
}

bool isFolder(const CString& path)
{
    std::error_code ec;
    return fs::is_directory(narrow(path), ec);
}

bool makeFolder(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && fs::create_directory(narrow(path), ec) && !ec;
}

void ensureFolder(const CString& path)
{
    if (!isFolder(path))
        makeFolder(path);
}

bool removeTree(const CString& path)
{
    std::error_code ec;
    fs::remove_all(narrow(path), ec);
    return !ec;
}

// A project name is one folder name: nothing that could lead out of the projects folder or
// the working area.
bool isPlainName(const CString& name)
{
    return zqIsPlainFileName(name.GetString());
}

bool sameText(const wchar_t* a, const wchar_t* b)
{
    return std::wcscmp(a ? a : L"", b ? b : L"") == 0;
}
} // namespace

hxlLib_C& getHxlLib()
{
    static hxlLib_C s_lib;
    return s_lib;
}

hxlLib_C::hxlLib_C() = default;

hxlLib_C::~hxlLib_C()
{
    CloseActiveProject(false);
}

CString hxlLib_C::getDataFolder() const
{
    return documentsDataFolder();
}

const CString& hxlLib_C::activeProjectFolder()
{
    if (m_strActiveProjectFolder.IsEmpty())
        m_strActiveProjectFolder = joinPath(getDataFolder(), L"ActiveProject", false);
    ensureFolder(m_strActiveProjectFolder);
    return m_strActiveProjectFolder;
}

void hxlLib_C::setProjectsFolder(const CString& folder)
{
    m_strProjectsFolder = folder.IsEmpty() ? CString() : setPathBackslash(folder, true);
}

void hxlLib_C::init(const CString& root)
{
    m_strProgramFolder = root;
    getSystemPoolIconMgr().setFolder(joinPath(root, L"icon", true));
    m_strActiveProjectFolder.Empty();
    const CString active = activeProjectFolder();

    hxlNameList_C left;
    const int n = listSubfolders(active, left);
    for (int i = 0; i < n; ++i)
    {
        const CString folder = joinPath(active, left.getName(i), false);
        const std::string db = narrow(joinPath(folder, L"obuser.poi", false));
        std::error_code ec;
        if (fs::exists(db, ec) && !fs::remove(db, ec))
            continue; // still in use: left for a later start
        removeTree(folder);
    }
}

bool hxlLib_C::IsProjectExist(const CString& name) const
{
    hxlNameList_C projects;
    const int n = listSubfolders(m_strProjectsFolder, projects);
    for (int i = 0; i < n; ++i)
    {
        if (projects.getName(i) == name)
            return true;
    }
    return false;
}

hxlDoc_C* hxlLib_C::createProject(const CString& name, int* error)
{
    int unused = 0;
    int& err = error ? *error : unused;
    err = errNone;
    if (IsProjectExist(name))
    {
        err = errExists;
        return nullptr;
    }
    CloseActiveProject(true);

    const CString folder = isPlainName(name) ? joinPath(m_strProjectsFolder, name, false) : CString();
    bool made = makeFolder(folder);
    for (const wchar_t* sub : kSubfolders)
        made = made && makeFolder(joinPath(folder, sub, false));
    if (!made)
    {
        err = errFolder;
        return nullptr;
    }

    {
        zqUserProject_C project;
        hxlDoc_C* doc = project.create(setPathBackslash(folder, true), 0);
        if (!doc)
        {
            err = errDatabase;
            return nullptr;
        }
        if (doc->getDb())
            doc->getDb()->flush();
    }

    if (!OpenProject(name, &err))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!OpenProject(name, &err))
            return nullptr;
    }

    utList_C types;
    hxlListTypes(m_pDoc, types, nullptr);
    bool hasPOIType = false;
    bool hasLineType = false;
    for (utListNode_S* pos = types.headPosition(); pos;)
    {
        const auto* type = static_cast<hxlType_C*>(types.getNext(pos));
        hasPOIType = hasPOIType || type->getKind() == kindPOI;
        hasLineType = hasLineType || type->getKind() == kindLine;
    }
    if (!hasPOIType)
        hxlType_C::Create(m_pDoc, L"Place Mark", L"Place Mark", nullptr, nullptr, kindPOI, true);
    if (!hasLineType)
        hxlType_C::Create(m_pDoc, L"Route", L"DefaultRouteIcon", nullptr, nullptr, kindLine, true);
    return m_pDoc;
}

void hxlLib_C::upgradeOldLayout(const CString& savedFolder)
{
    if (isFolder(joinPath(savedFolder, L"imagegrid", false)))
        return;
    const CString images = joinPath(savedFolder, L"image", false);
    hxlImageCodec_V* codec = getImageCodec();
    if (!codec)
    {
        if (isFolder(images))
            writeDebugLog(L"[hxlLib_C::OpenProject] no image codec: pictures not tiled\r\n");
        return;
    }
    // A picture that could not be tiled keeps the folder, so nothing the user had is lost.
    if (tileProjectImages(savedFolder, *codec))
        removeTree(images);
}

zqUserProject_C* hxlLib_C::OpenProject(const CString& name, int* error)
{
    int unused = 0;
    int& err = error ? *error : unused;
    err = errNone;
    CloseActiveProject(true);
    if (!isPlainName(name) || m_strProjectsFolder.IsEmpty())
    {
        err = errOpen;
        return nullptr;
    }
    const CString saved = joinPath(m_strProjectsFolder, name, false);
    upgradeOldLayout(saved);

    const CString active = activeProjectFolder();
    CString candidate = name;
    for (int n = 2;; ++n)
    {
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(narrow(joinPath(active, candidate, false)), ec)))
            break;
        if (n > kLastWorkingNumber)
        {
            err = errOpen;
            return nullptr;
        }
        candidate.Format(L"%s%d", name.GetString(), n);
    }
    const CString working = joinPath(active, candidate, false);
    makeFolder(working);
    for (const wchar_t* sub : kSubfolders)
        makeFolder(joinPath(working, sub, false));
    copyProjectFiles(saved, working);

    m_pUserProject = std::make_unique<zqUserProject_C>();
    m_pDoc = m_pUserProject->open(setPathBackslash(working, true));
    if (!m_pDoc)
    {
        m_pUserProject.reset();
        removeTree(working);
        err = errOpen;
        return nullptr;
    }

    m_strProjectName = name;
    m_strWorkingFolder = working;
    m_strSavedProjectFolder = saved;
    m_strSavedImageGrid = joinPath(saved, L"imagegrid", true);
    m_strWorkingImageGrid = joinPath(working, L"imagegrid", false);
    m_strSavedAttachments = joinPath(saved, L"attachfile", true);
    m_strWorkingAttachments = joinPath(working, L"attachfile", true);
    for (const CString* folder :
         {&m_strSavedImageGrid, &m_strWorkingImageGrid, &m_strSavedAttachments, &m_strWorkingAttachments})
        ensureFolder(setPathBackslash(*folder, false));
    getProjectIconMgr().setup(working, saved);
    return m_pUserProject.get();
}

int hxlLib_C::CloseActiveProject(bool notify)
{
    if (!m_pUserProject)
        return 0;
    if (notify)
        getToolNotifyRegistry().broadcast(0, NOTIFY_TOOL_PROJECT_CLOSING, nullptr);
    m_strProjectName.Empty();
    m_pDoc = nullptr;
    m_pUserProject.reset();
    const bool removed = m_strWorkingFolder.IsEmpty() || removeTree(m_strWorkingFolder);
    m_strWorkingFolder.Empty();
    return removed ? 0 : 5;
}

hxlType_C* hxlLib_C::findOrCreateType(int kind, const CString& name)
{
    if (!m_pDoc)
        return nullptr;
    utList_C types;
    hxlListTypes(m_pDoc, types, nullptr);
    for (utListNode_S* pos = types.headPosition(); pos;)
    {
        auto* type = static_cast<hxlType_C*>(types.getNext(pos));
        if (type->getKind() == kind && sameText(type->getName(), name))
            return type;
    }
    return hxlType_C::Create(m_pDoc, name, name, nullptr, nullptr, kind, true);
}

hxlValueDef_C* hxlLib_C::findOrCreateField(hxlType_C* type, const CString& name, int dataKind, int option)
{
    if (!m_pDoc || !type)
        return nullptr;
    utList_C fields;
    type->listFields(fields, false);
    for (utListNode_S* pos = fields.headPosition(); pos;)
    {
        auto* field = static_cast<hxlValueDef_C*>(fields.getNext(pos));
        if (field->getKind() == dataKind && sameText(field->getName(), name))
            return field;
    }
    return hxlValueDef_C::Create(m_pDoc, name, type, dataKind, nullptr, option != 0);
}

int hxlLib_C::getTerrainHeight(double latitude, double longitude)
{
    if (!m_pTerrain)
    {
        m_pTerrain = std::make_unique<hxlTerrain_C>(terrainCacheFolder(), [] {
            return plat::wideToUtf8(CRegistrySetting::g_GetTerrainTileAddress().str());
        });
    }
    return m_pTerrain->getTerrainHeight(latitude, longitude);
}
