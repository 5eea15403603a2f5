/*
 * Hashes a file block by block with Crypto++ and compares the digits with an expected text; an
 * empty digest signals failure between the two functions.
 */
#include "FileDigest.h"

#include "Platform/Utf.h"

// md5.h looks at this macro, so it must be defined before the include.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace
{
constexpr size_t kBlockBytes = 64 * 1024;
}

std::wstring fileMd5Hex(const std::wstring& path)
{
    const int fd = ::open(plat::wideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    CryptoPP::Weak::MD5 md5;
    std::vector<CryptoPP::byte> block(kBlockBytes);
    bool ok = true;
    for (;;)
    {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        md5.Update(block.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    // After a read error the digest would cover only the bytes read so far, so none is given.
    if (!ok)
        return {};
    CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
    md5.Final(digest);
    std::string hex;
    // The encoder owns the sink and deletes it. The true asks for upper-case digits, which
    // checkFileMd5 relies on.
    CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), true);
    encoder.Put(digest, sizeof digest);
    encoder.MessageEnd();
    return std::wstring(hex.begin(), hex.end());
}

bool checkFileMd5(const std::wstring& path, const std::wstring& expected)
{
    std::wstring upper = expected;
    // ASCII only: the digest's digits are ASCII, and the locale must not change the answer.
    for (wchar_t& c : upper)
    {
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    const std::wstring digest = fileMd5Hex(path);
    // Without the test for empty, an unreadable file would match an empty expected text.
    return !digest.empty() && digest == upper;
}
