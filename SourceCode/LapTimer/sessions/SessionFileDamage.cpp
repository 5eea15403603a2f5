/*
 * Decides whether the files behind a session can be read and puts the findings into words for the
 * user. A session becomes a list of kinds and paths, and each path goes through one cache, where
 * an unchanged size and change time gives back the earlier verdict; otherwise the file is read
 * whole. SQLite stores are judged by lookAtStoreFile, gate files by their text. The cache and the
 * hook are shared between threads under m_lock, which is not held while a file is read. The free
 * functions at the end build the messages from the verdicts.
 */
#include "SessionFileDamage.h"

#include "BeaconLines.h"
#include "DamagedStore.h"
#include "GateLine.h"
#include "GuiServices.h"
#include "LangString.h"
#include "LocalTrackDb.h"
#include "RegistrySetting.h"
#include "SessListDb.h"
#include "StorePath.h"
#include "WriteFailure.h"

#include "Platform/Utf.h"

#include <sys/stat.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace
{
// A listed session's point store that is missing or empty.
constexpr int kMissingPointsText = 2487;
// "%d sessions were left as they were: these files of theirs ..."
constexpr int kDamagedSessionsText = 2900;
// "... and %d more files"
constexpr int kMoreFilesText = 2901;
// "The other sessions were analysed again. Restore the files ..."
constexpr int kDamagedSessionsAdvice = 2902;
} // namespace

bool CSessionFileDamage::storeReadable(const CString& path, CString* reason)
{
    return storeLook(path, reason).fault != faultDamaged;
}

StoreLook_S CSessionFileDamage::storeLook(const CString& path, CString* reason)
{
    // Read-only, and never made: a look must not create or change anything.
    StoreLook_S look = lookAtStoreFile(path, nullptr, false);
    // The reason is written only for a damaged store, and "?" stands in when SQLite gave no words,
    // so damage found by reading a store has a reason for the log.
    if (look.fault == faultDamaged)
        *reason = look.words.IsEmpty() ? CString(L"?") : look.words;
    return look;
}

// Looks at the file twice: as raw bytes, to see how it ends, and as decoded lines, to judge what
// each holds. A file that cannot be opened, is empty or gives no lines counts as readable, since
// none of that shows damaged text.
bool CSessionFileDamage::gateFileReadable(const CString& path)
{
    const std::string file = plat::wideToUtf8(path.str());
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return true;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<CString> lines;
    if (bytes.empty() || !readTextLines(path, &lines))
        return true;
    bool blank = true;
    for (const CString& line : lines)
    {
        bool lineBlank = true;
        // A byte order mark is not white space to iswspace, so it is named here: a line holding
        // nothing else must count as blank and not as a broken gate line.
        for (wchar_t c : line.str())
            if (!std::iswspace(static_cast<wint_t>(c)) && c != L'\xfeff')
                lineBlank = false;
        if (lineBlank)
            continue;
        blank = false;
        if (!isWholeGateLine(line))
            return false;
    }
    if (blank)
        return true;
    // Every line the program writes ends with a line end (in UTF-16 the last byte is the
    // newline's zero half): text that stops without one was cut, perhaps inside a number.
    const size_t n = bytes.size();
    // Accepts 0A as the last byte, 0A 00 for UTF-16 with the low byte first, and 00 0A with the
    // high byte first. The file is not empty here, so n - 1 is a valid index; n - 2 needs its own
    // test.
    const bool ended = bytes[n - 1] == '\n' || (n >= 2 && bytes[n - 1] == 0 && bytes[n - 2] == '\n') ||
                       (n >= 2 && bytes[n - 2] == 0 && bytes[n - 1] == '\n');
    return ended;
}

CString CSessionFileDamage::gateFileOf(const SessList_S& session) const
{
    if (m_strDataFolder.IsEmpty() || !m_pTracks || !isCircuitSession(&session))
        return CString();
    LocalTrack_S track;
    // A session with a mapId is looked up by that alone: when no track has it, the name is not
    // tried. The file is named by the local track's id, not by the mapId.
    if (session.mapId > 0 ? m_pTracks->queryTrackByMapId(session.mapId, &track)
                          : m_pTracks->queryTrackByName(session.sName, &track))
    {
        CString path;
        path.Format(L"%s/maps/bcns/%d.bcns", m_strDataFolder.GetString(), track.id);
        return path;
    }
    return CString();
}

void CSessionFileDamage::setBeforeRead(std::function<void(const CString& path)> hook)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_beforeRead = std::move(hook);
}

// Answers from the file's state, then from the cache, then by reading. A missing or empty point
// store is reported from stat each time and never cached, so a file put back is seen at the next
// look.
bool CSessionFileDamage::cachedReadable(const CString& path, Look_E look, CString* reason, bool* missing,
                                        bool seenOnly, bool* unseen)
{
    *missing = false;
    *unseen = false;
    // gateFileOf gives an empty path for a session without a track, which is nothing to find
    // damaged.
    if (path.IsEmpty())
        return true;
    struct stat st;
    const bool present = ::stat(plat::wideToUtf8(path.str()).c_str(), &st) == 0;
    if (look == Look_E::kListedStore && (!present || (S_ISREG(st.st_mode) && st.st_size == 0)))
    {
        *missing = true;
        return false;
    }
    if (!present || !S_ISREG(st.st_mode))
        return true;
    // The change time moves on even when a restored file gets its old modification time back, so
    // such a file is read again. It is joined into nanoseconds: 5 s and 7 ns give 5000000007.
    const long long changed = static_cast<long long>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    std::function<void(const CString&)> before;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_seen.find(path.str());
        if (it != m_seen.end() && it->second.size == static_cast<long long>(st.st_size) &&
            it->second.changed == changed)
        {
            *reason = it->second.reason;
            return it->second.readable;
        }
        if (seenOnly)
        {
            *unseen = true;
            return true;
        }
        // Copied under the lock and called after it is released, so a hook that waits does not
        // stop other threads' looks.
        before = m_beforeRead;
    }
    if (before)
        before(path);
    // Read without the lock: a long store's check must not hold up another thread's look.
    Seen_S seen;
    // Size and time are those taken before the read. If the file changes while it is read, the
    // stored values no longer match and the next look reads it again.
    seen.size = static_cast<long long>(st.st_size);
    seen.changed = changed;
    // A store another program held locked, or one the system kept from the program, said nothing
    // of itself: it counts as readable now and is read again at the next look.
    bool settled = true;
    if (look == Look_E::kGates)
    {
        seen.readable = gateFileReadable(path);
    }
    else
    {
        const WriteFault_E fault = storeLook(path, &seen.reason).fault;
        seen.readable = fault != faultDamaged;
        settled = fault == faultNone || fault == faultDamaged;
    }
    if (settled)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_seen[path.str()] = seen;
    }
    *reason = seen.reason;
    return seen.readable;
}

std::vector<CSessionFileDamage::Damaged_S> CSessionFileDamage::check(const SessList_S& session,
                                                                     const CString& workspace)
{
    // The result can be taken without a test: checkFiles gives nullopt only when seenOnly is true.
    return *checkFiles(filesOf(session, workspace), false);
}

bool CSessionFileDamage::checkSeen(const SessList_S& session, const CString& workspace,
                                   std::vector<Damaged_S>* damaged)
{
    std::optional<std::vector<Damaged_S>> seen = checkFiles(filesOf(session, workspace), true);
    if (!seen)
        return false;
    *damaged = std::move(*seen);
    return true;
}

std::vector<std::pair<CSessionFileDamage::Kind_E, CString>>
CSessionFileDamage::filesOf(const SessList_S& session, const CString& workspace) const
{
    if (session.id <= 0 || workspace.IsEmpty())
        return {};
    // This order is also the order of the damaged files in the result, and so of the paragraphs
    // shown to the user.
    return {
        {Kind_E::kPoints, sessDbPath(workspace, session.id)},
        {Kind_E::kAnalysis, sanaDbPath(workspace, session.id)},
        {Kind_E::kGates, gateFileOf(session)},
    };
}

std::vector<CSessionFileDamage::Damaged_S>
CSessionFileDamage::checkStores(int sessId, const CString& workspace, bool analysis)
{
    if (sessId <= 0 || workspace.IsEmpty())
        return {};
    std::vector<std::pair<Kind_E, CString>> files = {{Kind_E::kPoints, sessDbPath(workspace, sessId)}};
    if (analysis)
        files.emplace_back(Kind_E::kAnalysis, sanaDbPath(workspace, sessId));
    return *checkFiles(files, false);
}

std::optional<std::vector<CSessionFileDamage::Damaged_S>>
CSessionFileDamage::checkFiles(const std::vector<std::pair<Kind_E, CString>>& files, bool seenOnly)
{
    std::vector<Damaged_S> damaged;
    for (const auto& [kind, path] : files)
    {
        CString reason;
        bool missing = false;
        // Only the point store is looked at as a listed store, where missing or empty is damage;
        // for the other two kinds it is not.
        const Look_E look = kind == Kind_E::kGates    ? Look_E::kGates
                            : kind == Kind_E::kPoints ? Look_E::kListedStore
                                                      : Look_E::kStore;
        bool unseen = false;
        const bool readable = cachedReadable(path, look, &reason, &missing, seenOnly, &unseen);
        // One unseen file withdraws the whole answer, damage already found included, so a caller
        // never takes part of a list for all of it.
        if (unseen)
            return std::nullopt;
        if (!readable)
            damaged.push_back({kind, path, reason, missing});
    }
    return damaged;
}

CString sessionFileDamageText(const CSessionFileDamage::Damaged_S& damaged)
{
    using Kind = CSessionFileDamage::Kind_E;
    // missing is tested first: a missing store also has the kind kPoints and would otherwise get
    // the text for a corrupt one.
    const int id = damaged.missing                   ? kMissingPointsText
                   : damaged.kind == Kind::kPoints   ? 2481
                   : damaged.kind == Kind::kAnalysis ? 2482
                                                     : 2483;
    CString format;
    loadLangString(id, format);
    CString text;
    // The arguments must fit the placeholders of the loaded text: these two texts get the path
    // alone, the others the path and a reason in the user's words, not SQLite's.
    if (damaged.kind == Kind::kGates || damaged.missing)
        text.Format(plat::runtimeFormat(format), damaged.path.GetString());
    else
        text.Format(plat::runtimeFormat(format), damaged.path.GetString(),
                    readFailureReason(faultDamaged, 0).GetString());
    return text;
}

// Counts sessions and files apart. Two sessions refused for one gate file give a count of 2 and
// one path. The file pointers point into refused, which must stay unchanged until the text is
// built.
CString damagedSessionsText(const std::vector<std::pair<int, CSessionFileDamage::Damaged_S>>& refused)
{
    std::set<int> sessions;
    std::vector<const CSessionFileDamage::Damaged_S*> files;
    std::set<std::wstring> named;
    for (const auto& [id, file] : refused)
    {
        sessions.insert(id);
        // A track's gate file refuses each of its sessions: it is named once.
        if (named.insert(file.path.str()).second)
            files.push_back(&file);
    }
    CString text;
    if (sessions.size() == 1)
    {
        for (const CSessionFileDamage::Damaged_S* file : files)
        {
            if (!text.IsEmpty())
                text += L"\n\n";
            text += sessionFileDamageText(*file);
        }
        return text;
    }
    if (sessions.empty())
        return text;
    // Enough lines to find them by; the rest are in the debug log, a line each.
    constexpr size_t kNamedFiles = 12;
    CString list;
    for (size_t i = 0; i < files.size() && i < kNamedFiles; ++i)
    {
        if (!list.IsEmpty())
            list += L"\n";
        list += files[i]->path;
    }
    // With 15 files, 12 are named and the line after them says 3 more.
    if (files.size() > kNamedFiles)
    {
        CString more;
        more.Format(plat::runtimeFormat(langString(kMoreFilesText).GetString()),
                    static_cast<int>(files.size() - kNamedFiles));
        list += L"\n" + more;
    }
    text.Format(plat::runtimeFormat(langString(kDamagedSessionsText).GetString()),
                static_cast<int>(sessions.size()));
    return text + L"\n\n" + list + L"\n\n" + langString(kDamagedSessionsAdvice);
}

// The checker is static, so its cache lasts across calls. It has no data folder or tracks and
// needs none, because checkStores never asks for a gate file.
CString damagedStoresText(const std::vector<int>& sessionIds, bool analysis)
{
    // Each store is read once per change, whoever asks.
    static CSessionFileDamage damage(CString(), nullptr);
    const CString workspace = CRegistrySetting::g_GetWorkspaceLocation();
    CString text;
    for (int id : sessionIds)
    {
        for (const CSessionFileDamage::Damaged_S& file : damage.checkStores(id, workspace, analysis))
        {
            if (!text.IsEmpty())
                text += L"\n\n";
            text += sessionFileDamageText(file);
        }
    }
    return text;
}

// Waits in the calling thread until the earlier look, its done included, has ended. So done must
// not call this itself: the thread would be joining itself.
void CSessionFileDamage::checkInBackground(const SessList_S& session, const CString& workspace,
                                           std::function<void(std::vector<Damaged_S>)> done)
{
    // The look before has given its result and is ending.
    if (m_look.joinable())
        m_look.join();
    // Session, workspace and done are held by the thread itself, so the caller's may go at once.
    // Only the checker is used through this, which the destructor's join keeps alive.
    m_look = std::thread([this, session, workspace, done = std::move(done)] {
        std::vector<Damaged_S> damaged;
        runGuarded("CSessionFileDamage::checkInBackground", [&] { damaged = check(session, workspace); });
        done(std::move(damaged));
    });
}

CSessionFileDamage::~CSessionFileDamage()
{
    // Joined before any member is destroyed, as the look uses the lock and the cache; a
    // std::thread destroyed while joinable would also end the program. done may still run during
    // this wait, so what it uses must outlive the checker.
    if (m_look.joinable())
        m_look.join();
}
