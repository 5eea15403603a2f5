/*
 * Runs a project's life on disk, from making its folders to opening and discarding a private copy.
 * createProject builds the saved folder and its database, lets go of them and then goes through
 * OpenProject like any other project. OpenProject closes what was open, upgrades the saved folder,
 * copies it under a free name and fills the path members only after the copy has opened.
 * CloseActiveProject ends that copy, and the destructor also gives up the instance folder and its
 * lock. The file helpers pass an error_code, so a failed file operation does not raise an
 * exception.
 */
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
#include "hxlTypeLookup.h"
#include "hxlValueDef.h"
#include "zqUserProject.h"

#include "RegistrySetting.h"
#include "ShellHelpers.h"

#include "DebugLog.h"
#include "utList.h"
#include "zqPath.h"

#include "Platform/KnownFolders.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Highest number tried behind a project name for a working folder: with "Tour" taken, "Tour2" to
// "Tour1001" follow, and then OpenProject gives up with errOpen.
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

// create_directory reports false for a folder that is already there, so true means that this call
// made it. createProject relies on that to refuse an existing folder, and activeProjectFolder to
// notice an old tree still in the way. Parent folders are not made.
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

// A path that does not exist counts as removed, since remove_all gives no error for it.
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

// An exclusive flock on the lock file, taken without waiting; the descriptor, or -1 when another
// holder has it or the file cannot be made (create false: nor when it does not exist).
int lockInstance(const CString& lockPath, bool create)
{
    // O_CLOEXEC keeps the descriptor out of programs started by this one, which could otherwise
    // hold the lock on after this process has ended.
    const int fd = ::open(narrow(lockPath).c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
    {
        // A folder without its lock file is a leftover all the same: take a new lock for it.
        if (create || errno != ENOENT)
            return -1;
        return lockInstance(lockPath, true);
    }
    // The lock belongs to this opening of the file, and the system drops it when the process ends,
    // even by a crash. A second library object in the same process opens the file anew and is
    // refused too, so it moves on to the next number.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the lock file while still holding it, then lets go.
void unlockInstance(const CString& lockPath, int fd)
{
    ::unlink(narrow(lockPath).c_str());
    ::close(fd);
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
    // The project goes first, because its files lie inside the instance folder that the next call
    // deletes.
    CloseActiveProject(false);
    releaseInstanceFolder();
}

CString hxlLib_C::getDataFolder() const
{
    return documentsDataFolder();
}

// The folder taken earlier is returned as long as it still exists. If it has vanished, its lock is
// given back and the search starts anew, so the path can change between calls.
const CString& hxlLib_C::activeProjectFolder()
{
    if (!m_strActiveProjectFolder.IsEmpty() && isFolder(m_strActiveProjectFolder))
        return m_strActiveProjectFolder;
    releaseInstanceFolder();
    const CString root = joinPath(getDataFolder(), L"ActiveProject", false);
    ensureFolder(root);
    // The lock is taken before the folder exists, so a folder whose lock is free belongs to
    // nobody: its instance has ended.
    for (int n = 1; n < 10000; ++n)
    {
        CString name;
        name.Format(L"%d-%d", static_cast<int>(::getpid()), n);
        const int fd = lockInstance(joinPath(root, name + L".lock", false), true);
        if (fd < 0)
            continue;
        const CString folder = joinPath(root, name, false);
        removeTree(folder); // left by an ended process of the same number
        if (!makeFolder(folder))
        {
            unlockInstance(joinPath(root, name + L".lock", false), fd);
            continue;
        }
        m_nInstanceLock = fd;
        m_strActiveProjectFolder = folder;
        return m_strActiveProjectFolder;
    }
    m_strActiveProjectFolder.Empty();
    return m_strActiveProjectFolder;
}

void hxlLib_C::releaseInstanceFolder()
{
    if (m_nInstanceLock < 0)
        return;
    // The folder is deleted while the lock is still held, so another instance running init cannot
    // take it over halfway.
    removeTree(m_strActiveProjectFolder);
    unlockInstance(m_strActiveProjectFolder + L".lock", m_nInstanceLock);
    m_nInstanceLock = -1;
    m_strActiveProjectFolder.Empty();
}

void hxlLib_C::setProjectsFolder(const CString& folder)
{
    // An empty folder is stored as empty, because OpenProject takes that to mean that no project
    // store is set.
    m_strProjectsFolder = folder.IsEmpty() ? CString() : setPathBackslash(folder, true);
}

void hxlLib_C::init(const CString& root)
{
    m_strProgramFolder = root;
    getSystemPoolIconMgr().setFolder(joinPath(root, L"icon", true));
    const CString own = activeProjectFolder();

    // Every other instance's working folder stays while its lock is held: on this system an
    // open database can be deleted under its user. The rest are left over from ended runs.
    const CString area = joinPath(getDataFolder(), L"ActiveProject", false);
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(narrow(area), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    for (const std::string& entry : names)
    {
        // The folder "4321-1" and the file "4321-1.lock" both lead to the same folder name, so a
        // lone lock file is cleared away as well. Where both exist, the second visit finds the
        // folder already gone.
        std::string name = entry;
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0)
            name.resize(name.size() - 5);
        const CString folder = joinPath(area, CString(plat::utf8ToWide(name)), false);
        if (folder == own)
            continue;
        const CString lockPath = folder + L".lock";
        const int fd = lockInstance(lockPath, false);
        if (fd < 0)
            continue;
        removeTree(folder);
        unlockInstance(lockPath, fd);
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
    // This check comes before the closing, so a name already in use leaves the open project open.
    if (IsProjectExist(name))
    {
        err = errExists;
        return nullptr;
    }
    CloseActiveProject(true);

    // An unfit name gives an empty path, which makeFolder refuses, so it ends in errFolder with
    // nothing made on disk.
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
        // The inner block ends the life of this project object before OpenProject copies the
        // files, and the flush comes before that.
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
        // One more try after half a second. OpenProject resets the error at its start, so a
        // successful second try leaves errNone.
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

// An existing imagegrid folder is taken as the sign of the newer layout. The work is done on the
// saved folder and not on the copy, which is why OpenProject calls this before it copies.
void hxlLib_C::upgradeOldLayout(const CString& savedFolder)
{
    if (isFolder(joinPath(savedFolder, L"imagegrid", false)))
        return;
    const CString images = joinPath(savedFolder, L"image", false);
    hxlImageCodec_V* codec = m_pImageCodec;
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
    if (active.IsEmpty())
    {
        err = errOpen;
        return nullptr;
    }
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
        // The failed copy is removed here because m_strWorkingFolder does not name it yet, so
        // CloseActiveProject would not find it.
        removeTree(working);
        err = errOpen;
        return nullptr;
    }

    m_strProjectName = name;
    m_strWorkingFolder = working;
    m_strSavedProjectFolder = saved;
    // Of these four paths only m_strWorkingImageGrid has no trailing separator, which matters to
    // code that appends a file name.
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
    // Listeners hear of the closing while the document and its files still exist.
    if (notify)
        getToolNotifyRegistry().broadcast(0, NOTIFY_TOOL_PROJECT_CLOSING, nullptr);
    m_strProjectName.Empty();
    m_pDoc = nullptr;
    m_pUserProject.reset();
    // The project object is gone before its folder is deleted. Only the project name and the
    // working folder are emptied; the other path members keep their last values.
    const bool removed = m_strWorkingFolder.IsEmpty() || removeTree(m_strWorkingFolder);
    m_strWorkingFolder.Empty();
    return removed ? 0 : 5;
}

hxlType_C* hxlFindOrCreateType(hxlDoc_C* doc, int kind, const CString& name)
{
    if (!doc)
        return nullptr;
    utList_C types;
    hxlListTypes(doc, types, nullptr);
    for (utListNode_S* pos = types.headPosition(); pos;)
    {
        auto* type = static_cast<hxlType_C*>(types.getNext(pos));
        if (type->getKind() == kind && sameText(type->getName(), name))
            return type;
    }
    return hxlType_C::Create(doc, name, name, nullptr, nullptr, kind, true);
}

// The data kind must match as well as the name, so the same name with another kind leads to a new
// field. The option counts only for a new field; an existing one is returned as it stands.
hxlValueDef_C* hxlFindOrCreateField(hxlDoc_C* doc, hxlType_C* type, const CString& name, int dataKind, int option)
{
    if (!doc || !type)
        return nullptr;
    utList_C fields;
    type->listFields(fields, false);
    for (utListNode_S* pos = fields.headPosition(); pos;)
    {
        auto* field = static_cast<hxlValueDef_C*>(fields.getNext(pos));
        if (field->getKind() == dataKind && sameText(field->getName(), name))
            return field;
    }
    return hxlValueDef_C::Create(doc, name, type, dataKind, nullptr, option != 0);
}

hxlType_C* hxlLib_C::findOrCreateType(int kind, const CString& name)
{
    return hxlFindOrCreateType(m_pDoc, kind, name);
}

hxlValueDef_C* hxlLib_C::findOrCreateField(hxlType_C* type, const CString& name, int dataKind, int option)
{
    return hxlFindOrCreateField(m_pDoc, type, name, dataKind, option);
}

int hxlLib_C::getTerrainHeight(double latitude, double longitude)
{
    // The terrain object is built at the first request, so a run that asks for no height does not
    // set it up. The tile address is handed over as a function that reads the setting when called,
    // not as a fixed text.
    if (!m_pTerrain)
    {
        m_pTerrain = std::make_unique<hxlTerrain_C>(terrainCacheFolder(), [] {
            return plat::wideToUtf8(CRegistrySetting::g_GetTerrainTileAddress().str());
        });
    }
    return m_pTerrain->getTerrainHeight(latitude, longitude);
}
