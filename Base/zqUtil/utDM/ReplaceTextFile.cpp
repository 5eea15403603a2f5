/*
 * Puts the UTF-16LE mark before the text and hands path and bytes to plat::replaceFile, whose
 * result it returns unchanged.
 */
#include "ReplaceTextFile.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

std::string unicodeTextBytes(const CString& text)
{
    std::string bytes("\xFF\xFE", 2);
    bytes += plat::wideToUtf16le(text.str());
    return bytes;
}

bool replaceUnicodeTextFile(const CString& path, const CString& text, int* err)
{
    return plat::replaceFile(plat::wideToUtf8(path.str()), unicodeTextBytes(text), err);
}
