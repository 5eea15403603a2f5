#include "RallyBeacons.h"

#include "DebugLog.h"
#include "DevBcnInfoFile.h"
#include "DevBcnRecordFile.h"
#include "DeviceFileLookup.h"
#include "SessListDb.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace
{
// The session's set-up could not reach its row. The import finishes the row next in the same
// list, so a list that refuses writes stops the session there; one lost alone leaves the row as
// the device gave it, and the log says which.
void logRowNotWritten(const wchar_t* where, int sessId)
{
    CString line;
    line.Format(L"[%s] row of session %d not written\n", where, sessId);
    writeDebugLog(line);
}

// Tries the names of the following milliseconds while one is taken.
constexpr int kNameTries = 1000;

// Creates the file only when no file of that name exists; false, with errno, otherwise.
bool createNew(const CString& path)
{
    FILE* file = std::fopen(plat::wideToUtf8(path.str()).c_str(), "wx");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}
} // namespace

CRallyBeacons::CRallyBeacons(const ImportContext& context, const CString& dataFolder)
    : m_context(context), m_strDataFolder(dataFolder),
      m_clock([] { return std::chrono::system_clock::now(); })
{}

CString CRallyBeacons::fileNameOf(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
    long long seconds = sinceEpoch / 1000;
    long long millis = sinceEpoch % 1000;
    if (millis < 0)
    {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    CString name;
    name.Format(L"%d%02d%02d_%02d%02d%02d_%03d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
    return name;
}

void CRallyBeacons::saveRallyBeacons(int sessId, const CString& headerPath)
{
    CSessListDb* sessions = CSessListDb::getInstance();
    if (!sessions || sessId < 1)
        return;
    SessList_S row;
    sessions->querySessionById(sessId, &row);
    if (row.id != sessId)
        return;

    // The list's name is a plain file name (the reader refuses any other), looked for in the
    // device root alone.
    CDevBcnInfoFile info;
    info.load(headerPath.str());
    const CString name = info.getName();
    CDevBcnRecordFile gates;
    const CString listPath = name.IsEmpty() ? CString() : findDeviceFile(m_context.readDeviceRoot, {name});
    if (!listPath.IsEmpty())
        gates.read(listPath.str(), info.getValue(), kGateWidth);

    const CString folder = m_strDataFolder + L"/RallyBeacon";
    std::error_code ec;
    std::filesystem::create_directories(plat::wideToUtf8(folder.str()), ec);

    // Two sessions of one import may be written within the same millisecond: each takes the
    // first free name from its time on, so none overwrites another's gates.
    std::chrono::system_clock::time_point when = m_clock();
    CString fileName = fileNameOf(when);
    for (int i = 0; i < kNameTries; ++i)
    {
        fileName = fileNameOf(when);
        if (createNew(folder + L"/" + fileName + L".bcn") || errno != EEXIST)
            break;
        when += std::chrono::milliseconds(1);
    }
    gates.writeText((folder + L"/" + fileName + L".bcn").str());

    row.sName = fileName;
    if (!sessions->updateSession(&row))
        logRowNotWritten(L"CRallyBeacons", row.id);
}
