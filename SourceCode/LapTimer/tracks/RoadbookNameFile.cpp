/*
 * Builds the path of a session's roadbook name file from its sName, replaces the file with the new
 * name and, once that succeeded, broadcasts the change.
 */
#include "RoadbookNameFile.h"

#include "SessPackageFormat.h"
#include "hxlNotifyRegistry.h"

#include "Platform/CodePage.h"
#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

CString roadbookNamePath(const CString& sName)
{
    if (!isPlainFileName(sName))
        return CString();
    return getRallyFolder() + L"/" + sName + L".txt";
}

bool saveRoadbookName(const CString& sName, const CString& name, int* err)
{
    if (err)
        *err = 0;
    const CString path = roadbookNamePath(sName);
    if (path.IsEmpty())
        return false;
    std::string bytes;
    // A character the ANSI code page lacks is written as '?'.
    codepage::fromWide(std::wstring(L"roadbook_name\r\n") + name.str(), codepage::ansi, '?', bytes);
    return plat::replaceFile(plat::wideToUtf8(path.str()), bytes, err);
}

bool applyRoadbookName(const SessList_S& session, const CString& name, int* err)
{
    // Nothing is broadcast after a failed save, since the old name still holds.
    if (!saveRoadbookName(session.sName, name, err))
        return false;
    getAppNotifyRegistry().broadcast(-1, NOTIFY_SESSION_LIST_CHANGED, nullptr);
    return true;
}
