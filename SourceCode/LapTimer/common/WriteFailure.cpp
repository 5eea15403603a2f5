/*
 * Sorts errno values into faults, and faults into texts for the user. Where a writer knows only 0
 * or EIO, the cause is looked up afterwards: fileWriteCause cuts the path to its folder, and
 * folderWriteCause tries to create a probe file there, then checks the free space. The message
 * functions all go through fileWriteFailureText, so they name the looked-up cause. No state is
 * kept between calls.
 */
#include "WriteFailure.h"

#include "GuiServices.h"
#include "LangString.h"
#include "MessageLocale.h"
#include "ShellHelpers.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
// Below this the next session's pages (64 KiB each) cannot be written either.
constexpr unsigned long long kNearlyFullBytes = 1024ULL * 1024ULL;
// "another program is using the file"
constexpr int kBusyReasonText = 2907;
// "the file is damaged"
constexpr int kDamagedReasonText = 2905;
} // namespace

WriteFault_E writeFaultOfError(int err)
{
    switch (err)
    {
    case 0:
        return faultNone;
    case EROFS:
    case EACCES:
    case EPERM:
        return faultNotWritable;
    case ENOSPC:
    case EDQUOT:
        return faultDiskFull;
    case EFBIG:
        return faultTooLarge;
    case ENOENT:
    case ENOTDIR:
        return faultMissing;
    case EBUSY:
        return faultBusy;
    default:
        return faultOther;
    }
}

// The caller has to pass faultDamaged itself, since writeFaultOfError yields it for no errno.
CString readFailureReason(WriteFault_E fault, int err)
{
    switch (fault)
    {
    case faultBusy:
        return langString(kBusyReasonText);
    case faultDamaged:
        return langString(kDamagedReasonText);
    case faultDiskFull:
        return langString(2451);
    default:
        return systemErrorText(err ? err : EIO);
    }
}

WriteFault_E folderWriteFault(const CString& folder, WriteFault_E seen)
{
    const std::string path = plat::wideToUtf8(folder.str());
    struct statvfs fs
    {
    };
    const bool known = !path.empty() && statvfs(path.c_str(), &fs) == 0;
    if (known && (fs.f_flag & ST_RDONLY) != 0)
        return faultNotWritable;
    if (!path.empty() && access(path.c_str(), W_OK) != 0)
        return faultNotWritable;
    // A definite fault from the writer outranks the free-space test, so faultTooLarge stays
    // faultTooLarge even on a nearly full disk.
    if (seen != faultNone && seen != faultOther)
        return seen;
    if (known && static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize < kNearlyFullBytes)
        return faultDiskFull;
    return faultOther;
}

CString writeFailureReason(int err)
{
    int id = 0;
    switch (writeFaultOfError(err))
    {
    case faultNotWritable:
        id = 2450;
        break;
    case faultDiskFull:
        id = 2451;
        break;
    case faultTooLarge:
        id = 2452;
        break;
    case faultBusy:
        id = kBusyReasonText;
        break;
    default:
        break;
    }
    // An err of 0 also ends here, because faultNone has no text of its own, and is worded as EIO.
    if (id == 0)
        return systemErrorText(err ? err : EIO);
    return langString(id);
}

CString fileWriteFailureText(const CString& path, int err)
{
    // The lookup must come before the choice of text: a 0 that survives it means the probe
    // succeeded and space is left, so no cause is named.
    err = fileWriteCause(path, err);
    CString text;
    if (err == 0)
        text.Format(plat::runtimeFormat(langString(2496).GetString()), path.GetString());
    else
        text.Format(plat::runtimeFormat(langString(2495).GetString()), path.GetString(),
                    writeFailureReason(err).GetString());
    return text;
}

int fileWriteCause(const CString& path, int err)
{
    if (err != 0 && err != EIO)
        return err;
    const std::wstring& p = path.str();
    const size_t slash = p.find_last_of(L'/');
    // "/tmp/a.html" gives "/tmp" and "a.html" gives "."; for "/a.html" the slash is at 0, and
    // keeping one character gives "/" instead of an empty folder.
    return folderWriteCause(CString(slash == std::wstring::npos ? std::wstring(L".") : p.substr(0, slash ? slash : 1)),
                            err);
}

void sayPageNotWritten(const CString& path, int err)
{
    guiServices().messageBox(fileWriteFailureText(path, err), kGuiMessageError);
}

void sayNoPageFolder(int err)
{
    const CString base = tempWorkBaseFolder();
    sayPageNotWritten(base.IsEmpty() ? CString(L"~/.cache") : base, err);
}

int folderWriteError(const CString& folder)
{
    // Unnamed where the file system allows it, so that a stop during the probe leaves nothing.
    const int unnamed =
        ::open(plat::wideToUtf8(folder.str()).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0)
    {
        ::close(unnamed);
        return 0;
    }
    // These three are the answers where O_TMPFILE is not supported, and only they lead on to the
    // named probe; another errno is already the reason sought.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno ? errno : EIO;
    std::string probe = plat::wideToUtf8(folder.str()) + "/.lapmira-write-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return errno ? errno : EIO;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

int folderWriteCause(const CString& folder, int seen)
{
    if (seen != 0 && seen != EIO)
        return seen;
    if (const int err = folderWriteError(folder))
        return err;
    // Passing faultOther lets folderWriteFault get as far as its space test. With 100 free blocks
    // of 4096 bytes, 409600 is below the 1 MiB limit and the answer is ENOSPC.
    if (folderWriteFault(folder, faultOther) == faultDiskFull)
        return ENOSPC;
    return seen;
}
