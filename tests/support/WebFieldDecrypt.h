#pragma once
// What the web service does with an encrypted request field: Base64 (line feeds skipped), then
// AES-256-CBC with the client secret as key and the request's State as initialisation vector.

#include "Platform/Utf.h"

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <string>

namespace testenv
{
inline const std::string kWebClientSecret = "Tq7WnPe2KsVb9XyRc4HdMf6JgLa3ZuBk";

inline std::string decryptWebField(const std::wstring& field, const std::wstring& state,
                                   const std::string& secret = kWebClientSecret)
{
    const std::string iv = plat::wideToUtf8(state);
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher;
    cipher.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(secret.data()), secret.size(),
                        reinterpret_cast<const CryptoPP::byte*>(iv.data()), iv.size());
    std::string plain;
    CryptoPP::StringSource source(
        plat::wideToUtf8(field), true,
        new CryptoPP::Base64Decoder(new CryptoPP::StreamTransformationFilter(
            cipher, new CryptoPP::StringSink(plain), CryptoPP::StreamTransformationFilter::PKCS_PADDING)));
    return plain;
}
} // namespace testenv
