#include "DesktopOpen.h"

#include "GuiServices.h"
#include "KmlWriter.h"
#include "ShellHelpers.h"

#include <string>
#include <vector>

CString writeSessionKmlForViewer(int sessionId, std::atomic<int>* progress)
{
    if (progress)
        progress->store(0);
    if (sessionId <= 0)
    {
        if (progress)
            progress->store(-1);
        return CString();
    }
    const CString folder = makeTempWorkFolder();
    if (folder.IsEmpty())
    {
        if (progress)
            progress->store(-1);
        return CString();
    }
    CString path = folder;
    if (path[path.GetLength() - 1] != L'/')
        path += L"/";
    path += L"t.kml";
    const std::vector<CString> ids = {CString(std::to_wstring(sessionId))};
    const ExportResult_S result = exportSessionKml(path, false, &ids, nullptr, progress);
    // A file that could not be written, or a session whose points cannot be read, is said; a
    // session without points has nothing to show.
    if (result.status == EXPORT_FAILED)
        guiServices().messageBox(result.error, kGuiMessageError);
    if (!result.written())
        return CString();
    return path;
}
