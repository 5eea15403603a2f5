/*
 * Fetches firmware images into a private staging folder, proves them by MD5 and only then copies
 * them onto the device. The routes that take an UpdateCheckContext can ask for a retry and end
 * with a message box; downloadModelFirmware and downloadFirmwareParts take plain arguments, ask
 * nothing and return a bool. Both kinds place files through placeProvenFile. Where several parts
 * are due, none is placed until all of them are proven, so a failed download leaves the device's
 * files as they were.
 */
#include "FirmwareDownload.h"

#include "DeviceFwVersions.h"
#include "DeviceUpdateSupport.h"
#include "Download.h"
#include "FileDigest.h"
#include "GuiServices.h"
#include "RemovableDrives.h"
#include "ShellHelpers.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
bool cancelled(const DeviceUpdateEnv_S& env)
{
    // A null cancel pointer means that the run cannot be cancelled.
    return env.cancel && env.cancel->load();
}

void removeQuietly(const std::wstring& path)
{
    std::error_code ec;
    // The error_code form reports a failed removal there instead of throwing, which matters
    // because the staging destructor calls this.
    fs::remove_all(plat::wideToUtf8(path), ec);
}

// A private folder for one run's downloads, removed with what is left in it.
class CStagingFolder
{
public:
    CStagingFolder() : m_strFolder(makeTempWorkFolder().str()) {}
    ~CStagingFolder()
    {
        if (!m_strFolder.empty())
            removeQuietly(m_strFolder);
    }
    // An empty folder text means that none could be made. Test this before writing to a path(),
    // which would otherwise point to the root of the file system.
    bool ok() const { return !m_strFolder.empty(); }
    std::wstring path(const std::wstring& name) const { return m_strFolder + L"/" + name; }

private:
    std::wstring m_strFolder;
};

// The proven file copied into a replacement of the target: synced and renamed only when whole.
bool copyAsReplacement(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    plat::CReplaceFile out;
    bool ok = out.create(target);
    char buffer[64 * 1024];
    while (ok)
    {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0)
        {
            // EINTR means a signal came before any data was read, so ok stays true and the loop
            // reads again; another error clears ok and ends the loop.
            ok = errno == EINTR;
            continue;
        }
        ok = out.write(buffer, static_cast<size_t>(n));
    }
    ::close(in);
    // ok is still true here only when the read reached the end of the source, so a partial copy is
    // not committed.
    return ok && out.commit();
}

void windowStep(checkProgress_V* window, const DeviceUpdateEnv_S& env, int message, int position)
{
    if (!window)
        return;
    window->setMessage(updateText(message));
    window->setPosition(position);
    pauseFor(env, 500);
}

// The end of a check-route download: the success texts once the files are in place, else 882.
void finishCheckDownload(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env, bool placed, int successText)
{
    if (placed)
    {
        // Only the window step depends on a progress window; the message box that follows appears
        // in either case.
        windowStep(ctx.m_pProgress, env, 881, 1);
        guiServices().messageBox(updateText(successText) + CString(L"\n\n") + updateText(1041), kGuiMessageInformation);
    }
    else
    {
        windowStep(ctx.m_pProgress, env, 882, 1);
        guiServices().messageBox(updateText(882), kGuiMessageInformation);
    }
}

void beginCheckDownload(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env)
{
    if (!ctx.m_pProgress)
        return;
    ctx.m_pProgress->setMessage(updateText(880));
    ctx.m_pProgress->setRange(2);
    ctx.m_pProgress->setPosition(0);
    pauseFor(env, 500);
    // runCheck hid the window before its question, so it has to be shown again for the download.
    ctx.m_pProgress->showWindow(true);
}

const std::wstring& checksumOf(const DevFwUpdateInfo& info, FirmwarePart_E part)
{
    // A part other than boot loader and application counts as the font, so a further part would
    // need its own branch here.
    return part == kPartBl ? info.blChecksum : part == kPartAp ? info.apChecksum : info.fontChecksum;
}

struct ProvenPart_S
{
    std::wstring path;
    std::wstring fileName;
};

bool placeAll(const std::vector<ProvenPart_S>& parts, const std::wstring& folder)
{
    for (const ProvenPart_S& part : parts)
    {
        // The first failure ends the placing; parts placed before it stay on the device.
        if (!placeProvenFile(part.path, folder, part.fileName))
            return false;
    }
    return true;
}
} // namespace

bool singleImageBySeries(int series, FirmwareFile_S& file)
{
    switch (series)
    {
    case 1:
        file = {L"K3100/K3100.plv", L"K3100.plv"};
        return true;
    case 2:
        file = {L"3100P/K3100P.plv", L"K3100P.plv"};
        return true;
    case 3:
        // The same file name as for series 2 but from another storage folder, so the name on the
        // device does not tell the two images apart and the series has to be right.
        file = {L"3100P2/K3100P.plv", L"K3100P.plv"};
        return true;
    default:
        return false;
    }
}

bool singleImageByModel(const std::wstring& model, FirmwareFile_S& file)
{
    // The text alone decides and SYSTEM.CFG is not consulted, so VX-K3100P gives the image of
    // series 2.
    if (model == L"VX-K3100")
        return singleImageBySeries(1, file);
    if (model == L"VX-K3100P")
        return singleImageBySeries(2, file);
    if (model == L"VX-K3100P2")
        return singleImageBySeries(3, file);
    return false;
}

FirmwareFile_S partFile(const std::wstring& model, FirmwarePart_E part)
{
    if (part == kPartFont)
        return {model + L"/firmware/FONT.PLV", L"FONT.PLV"};
    // The first three characters are cut off: VX-5200RR gives 5200RR.pbl for the boot loader and
    // 5200RR.plv for the application. The length test keeps substr from throwing on a shorter
    // text.
    const std::wstring name = (model.size() > 3 ? model.substr(3) : std::wstring()) + (part == kPartBl ? L".pbl" : L".plv");
    return {model + L"/firmware/" + name, name};
}

bool placeProvenFile(const std::wstring& proven, const std::wstring& folder, const std::wstring& fileName)
{
    // A name with a separator would land in another folder than the one given.
    if (fileName.empty() || fileName.find_first_of(L"/\\") != std::wstring::npos)
        return false;
    std::wstring base = folder;
    // A folder is accepted with or without its trailing separator, and both forms give the same
    // target.
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    const std::string target = plat::wideToUtf8(deviceFileForWrite(CString(base), fileName.c_str()).str());
    if (!copyAsReplacement(plat::wideToUtf8(proven), target))
        return false;
    // Flushed after the rename, so that the folder's new entry goes out along with the data.
    // syncDrive reports nothing, so true means copied, not that the flush succeeded.
    syncDrive(base);
    return true;
}

void download3100SeriesFw(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env)
{
    FirmwareFile_S file;
    if (!singleImageBySeries(ctx.m_nSeries, file))
        return;
    beginCheckDownload(ctx, env);
    // Has to live until placeProvenFile has copied the file out, because its destructor removes
    // the folder.
    CStagingFolder staging;
    const std::wstring path = staging.path(file.fileName);
    // A missing folder or storage address becomes an outcome instead of an early return, so the
    // user still gets the closing message.
    const DownloadOutcome_E outcome =
        !staging.ok() || env.storage.empty()
            ? kDownloadFailed
            : downloadVerifiedWithRetry(storageAddress(env.storage, file.storagePath, false, 0), path,
                                        ctx.m_strOnlineFwChecksum, ctx.m_pProgress, ctx.m_pQuestion, updateText(880),
                                        env.cancel);
    const bool placed = outcome == kDownloadVerified && placeProvenFile(path, ctx.m_strDeviceRoot, file.fileName);
    finishCheckDownload(ctx, env, placed, 1042);
}

void download5200FwParts(UpdateCheckContext& ctx, const DeviceUpdateEnv_S& env)
{
    if (ctx.m_nSeries != 5)
        return;
    const NewerParts_S newer = newerParts(ctx.m_onlineFwUpdateInfo, ctx.m_devFwUpdateInfo);
    // Indexed by FirmwarePart_E in the loop below, so the order must match that enumeration.
    bool marked[3] = {newer.bl, newer.ap, newer.font};
    beginCheckDownload(ctx, env);
    CStagingFolder staging;
    std::vector<ProvenPart_S> proven;
    const CString retryQuestion = updateText(907);
    bool failed = !staging.ok() || env.storage.empty();
    // Each cycle tries the parts still marked. If the last one tried passed, the next cycle starts
    // without a question: when the boot loader fails but application and font pass, it is tried
    // again alone, and the user is asked only if it fails once more. Every unasked cycle clears at
    // least one mark, so these cannot go on forever.
    while (!failed && (marked[0] || marked[1] || marked[2]))
    {
        // One time value serves the whole cycle; a retry builds its addresses with a new one.
        const std::time_t cycle = timeOf(env);
        bool lastPassed = false;
        for (int part = kPartBl; part <= kPartFont && !failed; ++part)
        {
            if (!marked[part])
                continue;
            const FirmwareFile_S file = partFile(ctx.m_strModel, static_cast<FirmwarePart_E>(part));
            const std::wstring path = staging.path(file.fileName);
            if (!fetchWithWindow(storageAddress(env.storage, file.storagePath, true, cycle), path, ctx.m_pProgress,
                                 env.cancel))
            {
                // A failed fetch ends the run at once; only a checksum mismatch leads to another
                // try.
                failed = true;
                break;
            }
            const std::wstring& checksum = checksumOf(ctx.m_onlineFwUpdateInfo, static_cast<FirmwarePart_E>(part));
            // Without a named checksum no file can pass, and the part stays marked.
            lastPassed = !checksum.empty() && checkFileMd5(path, checksum);
            if (lastPassed)
            {
                marked[part] = false;
                proven.push_back({path, file.fileName});
            }
            else
            {
                removeQuietly(path);
            }
        }
        if (failed || lastPassed)
            continue;
        if (ctx.m_pProgress)
            ctx.m_pProgress->showWindow(false);
        // At close the asker answers No, so the cycles always end.
        if (cancelled(env) || !checkAsker(ctx.m_pQuestion).askRetry(retryQuestion))
            failed = true;
    }
    // After a failure placeAll is skipped, so parts already proven are not placed either. With
    // nothing marked, placing no files would count as success; do5200FwCheck calls this only when
    // a part is newer.
    finishCheckDownload(ctx, env, !failed && placeAll(proven, ctx.m_strDeviceRoot), 1043);
}

bool downloadModelFirmware(const std::wstring& model, const std::wstring& checksum, const std::wstring& folder,
                           const DeviceUpdateEnv_S& env, sharedProgress_V* progress)
{
    FirmwareFile_S file;
    CStagingFolder staging;
    if (!singleImageByModel(model, file) || !staging.ok() || env.storage.empty())
        return false;
    const std::wstring path = staging.path(file.fileName);
    // The order of the && matters: the file is placed only after its checksum has matched.
    return downloadVerified(storageAddress(env.storage, file.storagePath, false, 0), path, checksum, progress,
                            env.cancel) == kDownloadVerified &&
           placeProvenFile(path, folder, file.fileName);
}

bool downloadFirmwareParts(const DevFwUpdateInfo* online, const DevFwUpdateInfo* device, const std::wstring& model,
                           const std::wstring& folder, const DeviceUpdateEnv_S& env, sharedProgress_V* progress)
{
    if (!online || !device)
        return false;
    const NewerParts_S newer = newerParts(*online, *device);
    const bool marked[3] = {newer.bl, newer.ap, newer.font};
    CStagingFolder staging;
    // Nothing newer also gives false, so true means that at least one file was placed.
    if (!newer.any() || !staging.ok() || env.storage.empty())
        return false;
    // One cycle: every part is tried once, and any failure ends the run without a retry.
    const std::time_t cycle = timeOf(env);
    std::vector<ProvenPart_S> proven;
    for (int part = kPartBl; part <= kPartFont; ++part)
    {
        if (!marked[part])
            continue;
        const FirmwareFile_S file = partFile(model, static_cast<FirmwarePart_E>(part));
        const std::wstring path = staging.path(file.fileName);
        // Returning here places nothing, and the staging folder takes the parts proven so far with
        // it.
        if (downloadVerified(storageAddress(env.storage, file.storagePath, true, cycle), path,
                             checksumOf(*online, static_cast<FirmwarePart_E>(part)), progress,
                             env.cancel) != kDownloadVerified)
            return false;
        proven.push_back({path, file.fileName});
    }
    // Reached only when each marked part is proven; false can still follow after some files were
    // placed.
    return placeAll(proven, folder);
}
