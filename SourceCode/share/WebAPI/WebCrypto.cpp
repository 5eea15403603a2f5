/*
 * Produces a random text and encrypts wide strings into Base64 text for web requests. The two
 * functions share no data, but the random text has 16 ASCII characters, so its bytes have the
 * length that the cipher demands of its initialisation vector. Failures in encryption come back as
 * an empty string, not as an exception of the crypto library.
 */
#include "WebCrypto.h"

#include "Platform/Utf.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <cryptopp/osrng.h>

namespace
{
const char kStateAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr size_t kStateLength = 16;
constexpr int kLineLength = 72;
}

std::wstring makeRequestState()
{
    // One pool per thread: requests run on many threads, and the pool is not safe to share.
    thread_local CryptoPP::AutoSeededRandomPool pool;
    std::wstring state;
    // GenerateWord32 includes its upper bound. The array holds 62 characters and the terminating
    // null, so sizeof is 63 and the last valid index is 61, hence the minus 2.
    for (size_t i = 0; i < kStateLength; ++i)
        state += static_cast<wchar_t>(kStateAlphabet[pool.GenerateWord32(0, sizeof(kStateAlphabet) - 2)]);
    return state;
}

std::wstring encryptToBase64(std::wstring_view text, std::string_view key, std::string_view iv)
{
    if (key.size() != CryptoPP::AES::MAX_KEYLENGTH || iv.size() != CryptoPP::AES::BLOCKSIZE)
        return std::wstring();
    try
    {
        // The filter below keeps a reference to the cipher, which therefore has to be declared
        // before the source and outlive it.
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher;
        cipher.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
                            reinterpret_cast<const CryptoPP::byte*>(iv.data()), iv.size());
        std::string encoded;
        const std::string plain = plat::wideToUtf8(text);
        // With true as second argument the source pushes the whole text through in its
        // constructor, so encoded is complete on the next line. Each stage owns the one attached
        // to it, so the new objects need no delete.
        CryptoPP::StringSource source(
            plain, true,
            new CryptoPP::StreamTransformationFilter(
                cipher,
                new CryptoPP::Base64Encoder(new CryptoPP::StringSink(encoded), true, kLineLength),
                CryptoPP::StreamTransformationFilter::PKCS_PADDING));
        // The encoder also ends its last line with a line feed, which is removed here. 60 bytes
        // are padded to 64 and give 88 characters: 72, a line feed, then 16.
        if (!encoded.empty() && encoded.back() == '\n')
            encoded.pop_back();
        return plat::utf8ToWide(encoded);
    }
    catch (const CryptoPP::Exception&)
    {
        return std::wstring();
    }
}
