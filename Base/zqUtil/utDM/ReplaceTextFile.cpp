#include "ReplaceTextFile.h"

#include "Platform/ReplaceFile.h"
#include "Platform/Utf.h"

bool replaceUnicodeTextFile(const CString& path, const CString& text, int* err)
{
    std::string bytes("\xFF\xFE", 2);
    bytes += plat::wideToUtf16le(text.str());
    return plat::replaceFile(plat::wideToUtf8(path.str()), bytes, err);
}
