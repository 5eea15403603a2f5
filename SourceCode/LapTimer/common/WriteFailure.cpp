#include "WriteFailure.h"

#include "LangString.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CString writeFailureReason(int err)
{
    int id = 0;
    switch (err)
    {
    case EROFS:
    case EACCES:
    case EPERM:
        id = 2450;
        break;
    case ENOSPC:
    case EDQUOT:
        id = 2451;
        break;
    case EFBIG:
        id = 2452;
        break;
    default:
        break;
    }
    if (id == 0)
        return CString(plat::utf8ToWide(std::strerror(err ? err : EIO)));
    CString text;
    loadLangString(id, text);
    return text;
}

int folderWriteError(const CString& folder)
{
    std::string probe = plat::wideToUtf8(folder.str()) + "/.lapmira-write-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return errno ? errno : EIO;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}
