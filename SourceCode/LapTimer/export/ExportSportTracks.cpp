/*
 * Packs sport tracks into one archive through the project command and trusts the result only after
 * reading it back. sportTrackLines gathers the line objects, and exportSportTracksLqz looks their
 * tracks up again to learn which folders the archive must hold. An existing target is renamed
 * first, then the command runs and packageReadsBack opens what it wrote. The renamed file is
 * deleted after success and renamed back after failure, so that order must stay.
 */
#include "ExportSportTracks.h"

#include "PrjCmdObj.h"
#include "SportTrack.h"
#include "WriteFailure.h"

#include "CmdResult.h"
#include "Platform/Utf.h"
#include "hxlLine.h"
#include "zqUnzip.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
fs::path toPath(const CString& text)
{
    return fs::path(plat::wideToUtf8(text.str()));
}

// A free name beside the target for the file being replaced.
fs::path asideName(const fs::path& target)
{
    // For "a.lqz" the names tried are "a.lqz.old1", "a.lqz.old2" and so on, in the target's own
    // folder, so the rename stays within one file system.
    for (int n = 1;; ++n)
    {
        fs::path p = target;
        p += ".old" + std::to_string(n);
        std::error_code ec;
        if (!fs::exists(p, ec) && !ec)
            return p;
    }
}

// The archive opens, holds user.txt and an entry inside every folder named.
bool packageReadsBack(const CString& path, const std::vector<CString>& folders)
{
    ZipHandle_S* zip = openZip(path.GetString(), nullptr);
    if (!zip)
        return false;
    int index = -1;
    ZipEntry_S entry;
    bool ok = findZipItem(zip, L"user.txt", false, &index, &entry) == 0;
    ZipEntry_S all;
    // Index -1 asks for the archive as a whole: all.index is then the number of entries, the bound
    // of the loop below.
    getZipItem(zip, -1, &all);
    for (const CString& folder : folders)
    {
        // The closing backslash keeps a folder "Oval" from being found through an entry of
        // "Oval2".
        const std::wstring prefix = folder.str() + L"\\";
        bool found = false;
        for (int i = 0; ok && !found && i < all.index; ++i)
        {
            ZipEntry_S item;
            if (getZipItem(zip, i, &item) == 0)
                found = std::wstring(item.name).rfind(prefix, 0) == 0;
        }
        ok = ok && found;
    }
    closeUnzip(zip);
    return ok;
}
} // namespace

std::vector<hxlLine_C*> sportTrackLines(const std::vector<CSportTrack*>& tracks)
{
    std::vector<hxlLine_C*> lines;
    for (CSportTrack* track : tracks)
        if (hxlLine_C* line = track ? track->getLineObject() : nullptr)
            lines.push_back(line);
    return lines;
}

ExportResult_S exportSportTracksLqz(const CString& extension, const CString& path,
                                    const std::vector<hxlLine_C*>& lines)
{
    if (lines.empty())
        return ExportResult_S::nothing(L"no track");
    std::vector<CString> folders;
    for (const hxlLine_C* line : lines)
        if (CSportTrack* track = CSportTrack::findTrackByLineObject(line))
            folders.push_back(track->getTrackFile());

    const fs::path target = toPath(path);
    std::error_code ec;
    fs::path aside;
    if (fs::exists(target, ec))
    {
        aside = asideName(target);
        fs::rename(target, aside, ec);
        // When the old file cannot be moved, the export ends before the command runs, with that
        // file still under its own name.
        if (ec)
            return ExportResult_S::failed(fileWriteFailureText(path, ec.value()));
    }
    // The wizard tells the outcome on its finish page and in its own message.
    CmdResult* result = prjCmdObj_C::doExportTrack(extension, path, lines, false);
    const bool commandOk = result && result->code == 1;
    const bool ok = commandOk && packageReadsBack(path, folders);
    if (!ok)
    {
        // What the command left is removed even if no earlier file existed, so that a rejected
        // archive does not stay under the target's name.
        fs::remove(target, ec);
        if (!aside.empty())
            fs::rename(aside, target, ec);
        // The command's own failure text comes first; the two texts below tell a refused command
        // from an archive that did not read back.
        const CString failure = result ? cmdObj_V::failureOf(*result) : CString();
        if (!failure.IsEmpty())
            return ExportResult_S::failed(failure);
        if (!commandOk)
            return ExportResult_S::failed(path + L": the track export refused the file");
        return ExportResult_S::failed(path + L": the track package could not be written");
    }
    if (!aside.empty())
        fs::remove(aside, ec);
    return ExportResult_S::ok();
}
