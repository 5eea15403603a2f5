#pragma once
// The encryption of the web requests' secret fields (client token, credentials) and the State text
// whose bytes are their initialisation vector. The service decrypts with the same client secret,
// so the cipher, the padding and the Base64 layout are fixed by it.

#include <string>
#include <string_view>

// 16 characters of 0-9, A-Z and a-z from the system's random source, new on every call: a State
// that repeats would make the encrypted fields of two requests comparable.
std::wstring makeRequestState();

// AES-256-CBC with PKCS #7 padding over the UTF-8 bytes of the text (ASCII as one byte each), then
// Base64 with a line feed after every 72 characters and none after the last line. key: 32 bytes,
// iv: 16 bytes; anything else, or a cipher error, gives an empty text.
std::wstring encryptToBase64(std::wstring_view text, std::string_view key, std::string_view iv);
