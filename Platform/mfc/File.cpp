/*
 * Implements a binary file directly over a POSIX descriptor, without a buffer of its own.
 * openDescriptor translates the open flags and stores the descriptor, which the object then owns
 * and the other methods work on. A failed open is reported through the caller's error object,
 * while failures in reading, writing, seeking and closing are thrown by throwErrno with a cause
 * derived from errno. Of the open flags, the access mode, modeCreate and modeNoTruncate shape the
 * open; the whole set is kept in m_nOpenFlags for derived classes.
 */
#include "Platform/mfc/File.h"

#include "Platform/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Several errno values share one cause, so the exception carries the number as well. Values not
// listed become genericException.
int CFileException::causeFromErrno(int err)
{
    switch (err)
    {
    case 0:
        return none;
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case EBUSY:
    case ETXTBSY:
        return sharingViolation;
    case ENOSPC:
    case EDQUOT:
        return diskFull;
    default:
        return genericException;
    }
}

CFile::CFile(LPCTSTR fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error))
        throw error;
}

CFile::~CFile()
{
    // Closes directly rather than through Close, which can throw and must not do so from a
    // destructor.
    if (m_hFile != hFileNull)
        ::close(m_hFile);
}

bool CFile::openDescriptor(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    // Stored before the attempt, so the error object names the path even when the open fails.
    m_strFileName = fileName ? fileName : L"";
    int flags = O_CLOEXEC;
    // Access is a two-bit number, not a set of flags: modeRead is 0 and cannot be tested as a bit.
    // The unused value 3 ends up read-only.
    const UINT access = openFlags & 3;
    if (access == modeWrite)
        flags |= O_WRONLY;
    else if (access == modeReadWrite)
        flags |= O_RDWR;
    else
        flags |= O_RDONLY;
    if (openFlags & modeCreate)
    {
        flags |= O_CREAT;
        // modeCreate with modeWrite (0x1001) empties an existing file; adding modeNoTruncate
        // (0x3001) keeps its contents and starts at position 0.
        if (!(openFlags & modeNoTruncate))
        {
            flags |= O_TRUNC;
            // Truncating needs write access even when the caller only asked to create.
            if (access == modeRead)
                flags = (flags & ~O_ACCMODE) | O_RDWR;
        }
    }
    const std::string path = plat::wideToUtf8(m_strFileName.str());
    const int fd = path.empty() ? -1 : ::open(path.c_str(), flags, 0666);
    if (fd < 0)
    {
        // An empty path never reaches open, so errno says nothing about it and ENOENT is used
        // instead.
        const int err = path.empty() ? ENOENT : errno;
        if (error)
            *error = CFileException(CFileException::causeFromErrno(err), err, m_strFileName);
        return false;
    }
    // A directory can be opened read-only without an error, so it is caught here and gets the same
    // cause as EISDIR from open.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        ::close(fd);
        if (error)
            *error = CFileException(CFileException::accessDenied, EISDIR, m_strFileName);
        return false;
    }
    m_hFile = fd;
    m_nOpenFlags = openFlags;
    return true;
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error)
{
    // Storing a new descriptor over an open one would leak the old one. A failure of this close is
    // thrown, not put into error.
    if (m_hFile != hFileNull)
        Close();
    return openDescriptor(fileName, openFlags, error) ? TRUE : FALSE;
}

void CFile::Close()
{
    if (m_hFile != hFileNull)
    {
        const int rc = ::close(m_hFile);
        // Reset before the throw, so the destructor does not close the same number again.
        m_hFile = hFileNull;
        if (rc != 0)
            throwErrno(errno);
    }
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
    {
        ::close(m_hFile);
        m_hFile = hFileNull;
    }
}

void CFile::throwErrno(int err) const
{
    throw CFileException(CFileException::causeFromErrno(err), err, m_strFileName);
}

UINT CFile::Read(void* buffer, UINT count)
{
    size_t done = 0;
    while (done < count)
    {
        // One read may bring less than asked, so 100 bytes can arrive as 60 and then 40. A result
        // below count therefore means the end of the file, and an interrupted call is simply
        // repeated.
        const ssize_t n = ::read(m_hFile, static_cast<char*>(buffer) + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count)
{
    size_t done = 0;
    while (done < count)
    {
        // A partial write continues from done, so a normal return means that all count bytes were
        // accepted.
        const ssize_t n = ::write(m_hFile, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            throwErrno(errno);
        }
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    // Any value other than end or current counts from the beginning.
    const int whence = from == end ? SEEK_END : from == current ? SEEK_CUR : SEEK_SET;
    const off_t pos = ::lseek(m_hFile, offset, whence);
    if (pos < 0)
        throwErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        throwErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    // Asks for the size without moving the file position, as a seek to the end would.
    struct stat st;
    if (::fstat(m_hFile, &st) != 0)
        throwErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Flush()
{
    if (m_hFile != hFileNull)
        ::fsync(m_hFile);
}
